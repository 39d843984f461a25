#pragma once
// Callbacks of outside services, run on the main thread in the queue phase of the frame loop.

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  /// Queues `fn`; safe from any thread. A callback posted while the queue runs waits for the next frame.
  void Post(std::function<void()> fn);
  /// Runs what was queued before this call, in order. Returns how many ran.
  size_t Drain();
  size_t Pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  // The storage of the last batch run, handed back to `pending_` at the next drain: the two lists
  // take turns, so a frame that queues and runs callbacks allocates no list. Main thread only.
  std::vector<std::function<void()>> spare_;
};

}  // namespace engine
