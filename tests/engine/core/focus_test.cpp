/*
 * Checks that focus changes reach enabled components even before their first frame, and that
 * disabled ones hear nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

// Counts focus calls.
class FocusProbe : public Component {
 public:
  void OnFocusChanged(bool focused) override { seen.push_back(focused); }
  std::vector<bool> seen;
};

TEST(FocusCalls, ReachComponentsWhoseFirstFrameIsStillToCome) {
  Runtime rt;
  Scene& scene = rt.GetScene();
  auto& probe = scene.CreateNode("probe").AddComponent<FocusProbe>();
  auto& off = scene.CreateNode("off").AddComponent<FocusProbe>();
  off.SetEnabled(false);
  scene.Build();
  rt.SetFocus(false);  // before any frame ran
  rt.StepFrame(0.1f);
  rt.SetFocus(true);
  // The `false` was sent before the first frame and must arrive exactly once, not again when that
  // frame runs.
  EXPECT_EQ(probe.seen, (std::vector<bool>{false, true}));
  EXPECT_TRUE(off.seen.empty());
}

}  // namespace
}  // namespace engine
