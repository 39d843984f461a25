// A front-end for tests of the desktop drawing: the real desktop host, offscreen, with a look at
// the scene just before it draws the last frame of the run.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "app/desktop/desktop_host.h"
#include "app/runner/game_run.h"
#include "engine/core/runtime.h"
#include "platform/ads/ad_viewer.h"

namespace test_support {

class LastFrameProbe final : public app::FrameHost {
 public:
  LastFrameProbe(desktop::DesktopHost& host, std::function<void(engine::Runtime&)> look)
      : host_(host), look_(std::move(look)) {}
  void Attach(engine::Runtime& rt) override { host_.Attach(rt); }
  bool BeginFrame(engine::Runtime& rt, int64_t frame, double& seconds) override {
    return host_.BeginFrame(rt, frame, seconds);
  }
  void EndFrame(engine::Runtime& rt, int64_t frame) override { host_.EndFrame(rt, frame); }
  void Finish(engine::Runtime& rt) override {
    look_(rt);
    host_.Finish(rt);
  }
  std::shared_ptr<platform::ads::IAdViewer> AdViewer() const override { return host_.AdViewer(); }

 private:
  desktop::DesktopHost& host_;
  std::function<void(engine::Runtime&)> look_;
};

}  // namespace test_support
