#pragma once
// Small helpers for frame-stepped work: timed waits now; tweens and utility functions join them.

#include <functional>

#include "engine/core/node.h"
#include "engine/core/routine.h"

namespace MoreUtils {

class ZuvoUtils {
 public:
  /// A routine, not yet started, that waits `_AnimTime` seconds of scaled game time and then calls
  /// `_OnComplete` once. `_obj` is accepted and not used: the caller picks where the routine runs by
  /// starting it on one of its own components.
  static engine::Routine RunAfter(engine::Node* _obj, float _AnimTime, std::function<void()> _OnComplete);
};

}  // namespace MoreUtils
