#include "util/motion/zuvo_utils.h"

namespace MoreUtils {

engine::Routine ZuvoUtils::RunAfter(engine::Node* _obj, float _AnimTime, std::function<void()> _OnComplete) {
  (void)_obj;
  co_await engine::WaitSeconds{_AnimTime};
  _OnComplete();
}

}  // namespace MoreUtils
