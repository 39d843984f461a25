#pragma once
// A fixture for tests that count the frames until something deferred happens: one started host
// component on a built scene, stepped at a fixed frame time.

#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace support {

class FrameCounting : public ::testing::Test {
 public:
  class Host : public engine::Component {};

  void SetUp() override {
    host = &node.AddComponent<Host>();
    scene.Build();
    rt.StepFrame(dt);  // frame 1: the host has started
  }
  /// Frames stepped after the start call until `ran` turned true; -1 if it ran inside the start
  /// call, 0 if it never ran within `limit` frames.
  int FramesUntil(const bool& ran, int limit = 400) {
    if (ran) return -1;
    for (int i = 1; i <= limit; ++i) {
      rt.StepFrame(dt);
      if (ran) return i;
    }
    return 0;
  }

  float dt = 1.0f / 60;
  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  engine::Node& node = scene.CreateNode("host");
  Host* host = nullptr;
};

}  // namespace support
