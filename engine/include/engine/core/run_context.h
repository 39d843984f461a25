#pragma once
// What one run of the game owns: its runtime, the local clock, the data folder and its value store,
// the service layer's values and the stand-ins of the outside services. A front-end makes one
// for each run (a game session, a level a tool measures, a test) and it is the current one from its
// making until its end; what it holds is made on first use in that run and destroyed with it, newest
// first. Without one the process has its own, which lives until exit. Main thread only.

#include <filesystem>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/datetime.h"

namespace engine {

class Runtime;

class RunContext {
 public:
  /// Becomes the current context; the one current before comes back when this one ends.
  RunContext();
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  /// The context of the run going on: the newest one alive, else the process's own.
  static RunContext& Current();

  /// Where a run keeps its files, reads its content and what its local clock says. A new context
  /// starts with the settings of the one current at its making; what a run changes ends with it.
  struct Settings {
    std::filesystem::path dataDir;     // empty: the default folder, set on first use
    std::filesystem::path contentDir;  // empty: the source tree's content
    bool clockFixed = false;
    DateTime clockNow;
  };
  Settings& GetSettings() { return settings_; }

  /// The runtime that runs this run's frames, or nullptr: the one made last in this run
  /// (`Runtime::JoinRun` moves one). A new context starts without one, so that its stand-ins post to
  /// no other run's queue.
  Runtime* GetRuntime() const { return runtime_; }

  /// This run's T, made (default-constructed) on first use.
  template <class T>
  T& Get();
  /// This run's T if it was made, else nullptr.
  template <class T>
  T* Find() const;
  /// Destroys this run's T if it was made; the next `Get` makes a new one.
  template <class T>
  void Drop();

 private:
  struct Slot {
    virtual ~Slot() = default;
  };
  template <class T>
  struct Held final : Slot {
    T value;
  };

  friend class Runtime;
  struct ProcessTag {};
  explicit RunContext(ProcessTag);
  static RunContext& Process();

  std::vector<std::pair<std::type_index, std::unique_ptr<Slot>>> slots_;  // in the order made
  std::unordered_map<std::type_index, void*> index_;
  Settings settings_;
  Runtime* runtime_ = nullptr;
  RunContext* previous_ = nullptr;
  bool pushed_ = false;
};

template <class T>
T& RunContext::Get() {
  if (T* found = Find<T>()) return *found;
  // T's constructor may make other values of this run first: they are older, so they outlive it.
  auto held = std::make_unique<Held<T>>();
  T& value = held->value;
  index_.emplace(typeid(T), &value);
  slots_.emplace_back(typeid(T), std::move(held));
  return value;
}

template <class T>
T* RunContext::Find() const {
  auto it = index_.find(typeid(T));
  return it == index_.end() ? nullptr : static_cast<T*>(it->second);
}

template <class T>
void RunContext::Drop() {
  if (index_.erase(typeid(T)) == 0) return;
  for (auto it = slots_.begin(); it != slots_.end(); ++it) {
    if (it->first != typeid(T)) continue;
    std::unique_ptr<Slot> slot = std::move(it->second);
    slots_.erase(it);
    slot.reset();  // after the lists forgot it: its destructor may ask for other values
    return;
  }
}

}  // namespace engine
