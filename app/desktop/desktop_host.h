#pragma once
// The desktop front-end of a run: the window (or an offscreen surface), the mouse as the primary
// pointer, Z and R as development keys, focus and closing, drawing every frame, the ad overlay,
// the developer overlay (F1) and, when asked, the recording of the session.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/desktop/viewport.h"
#include "app/runner/game_run.h"
#include "app/runner/player_ad_viewer.h"

union SDL_Event;

namespace desktop {

class AdOverlay;
class Canvas2D;
class DevOverlay;
class GlWindow;
class SceneRenderer;
class SessionRecorder;
class UiRenderer;

struct DesktopHostDef {
  /// Offscreen: draw only once, after the last frame, into an image of `width` × `height`
  /// (`ropebowl screenshot`); otherwise a window of that size, drawn every frame.
  bool offscreen = false;
  int width = 540;
  int height = 960;
  /// The PNG of an offscreen run.
  std::filesystem::path screenshot;
  /// Record the session as an input script here (window runs only).
  std::filesystem::path record;
  /// Frames of fixed length (the run's `dt`) paced to real time instead of the real frame time:
  /// what a recording needs to replay frame for frame.
  bool fixedFrames = false;
  /// Draw the colliders from the start (F2 switches them).
  bool showColliders = false;
  /// Show the developer overlay from the start (F1 switches it).
  bool showOverlay = false;
  /// Shown ads close by themselves when their countdown ends (offscreen runs whose script does not
  /// act on ads, such as a screenshot of an autoplay; a window's autoplay).
  bool autoCloseAds = false;
  /// The game's screen is the whole drawable, whatever its shape, and follows it when it changes
  /// (a web page's canvas, which the page itself letterboxes); otherwise the run's screen is
  /// letterboxed into the window as a portrait 9:16 box.
  bool fillWindow = false;
  /// Milliseconds: a frame that ends sooner than this after the last one drawn is not drawn (nor
  /// presented). For frames that run back to back, far faster than a display shows them (an
  /// unpaced web page): it shows one of them per refresh, and the drawing leaves their cost
  /// alone. 0: every frame is drawn.
  double drawGapMs = 0;
  /// The data folder, for the developer overlay's event and notification lists.
  std::filesystem::path dataDir;
};

class DesktopHost final : public app::FrameHost {
 public:
  /// Opens the window and makes the renderer (throws `DesktopError`); in a web page both wait
  /// for the first frame's drawing. `viewer` is the ad viewer installed for the run's networks.
  DesktopHost(const DesktopHostDef& def, std::shared_ptr<app::PlayerAdViewer> viewer);
  ~DesktopHost() override;

  void Attach(engine::Runtime& runtime) override;
  bool BeginFrame(engine::Runtime& runtime, int64_t frame, double& seconds) override;
  void EndFrame(engine::Runtime& runtime, int64_t frame) override;
  void Finish(engine::Runtime& runtime) override;
  bool RunsUntilClosed() const override { return !def_.offscreen; }
  std::shared_ptr<platform::ads::IAdViewer> AdViewer() const override { return viewer_; }

  /// Draws the current state of `runtime` into a `width` × `height` framebuffer (bound).
  void DrawFrame(engine::Runtime& runtime, int width, int height);
  /// The frame drawn into the window and presented.
  void DrawToWindow(engine::Runtime& runtime);

 private:
  void HandleEvent(engine::Runtime& runtime, const SDL_Event& event, int64_t frame, bool& quit);
  void PointerEvent(engine::Runtime& runtime, int kind, float windowX, float windowY, int64_t frame);
  /// The window (or the page) gained or lost the game's focus.
  void FocusChanged(engine::Runtime& runtime, bool focused, int64_t frame);
  /// The window (or the page's canvas context) and the renderers on it, once.
  void OpenWindow();
#ifdef __EMSCRIPTEN__
  static int WatchFocus(void* self, SDL_Event* event);
  void WatchFocusOnce();
  engine::Runtime* runtime_ = nullptr;
  bool watchingFocus_ = false;
#endif
  engine::Vec2 GameScreen(engine::Runtime& runtime) const;
  /// Where the game is drawn in a `width` × `height` drawable.
  PixelRect Viewport(int width, int height) const;
  /// Installs the sound output once it may play (at once on the desktop; in a page, after the
  /// player's first touch); tried once.
  void StartSound();

  DesktopHostDef def_;
  std::shared_ptr<app::PlayerAdViewer> viewer_;
  std::unique_ptr<GlWindow> window_;
  std::unique_ptr<Canvas2D> canvas_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<AdOverlay> ads_;
  std::unique_ptr<DevOverlay> dev_;
  std::unique_ptr<SessionRecorder> recorder_;
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastFrame_;
  Clock::time_point frameStart_;
  /// When the last frame drawn ended (`drawGapMs`); none before the first.
  std::optional<Clock::time_point> lastDrawn_;
  /// Whether the last frame went undrawn (`drawGapMs`): `Finish` draws it.
  bool lastSkipped_ = false;
  bool pointerHeld_ = false;
  bool pressOnAd_ = false;
  bool audioInstalled_ = false;
  bool soundTried_ = false;
  int64_t lastFrameIndex_ = 0;
  std::string bannerNetwork_;
  bool earnReward_ = true;
};

}  // namespace desktop
