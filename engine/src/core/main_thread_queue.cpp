#include "engine/core/main_thread_queue.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(fn));
}

size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch = std::move(spare_);
  spare_.clear();  // a drain run from a callback below starts from an empty list of its own
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
  }
  for (auto& fn : batch) fn();
  const size_t ran = batch.size();
  batch.clear();
  if (batch.capacity() > spare_.capacity()) spare_ = std::move(batch);
  return ran;
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace engine
