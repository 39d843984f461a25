#include "app/desktop/desktop_host.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cmath>
#include <thread>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/canvas_2d.h"
#include "app/desktop/dev_overlay.h"
#include "app/desktop/frame_capture.h"
#include "app/desktop/gl_api.h"
#include "app/desktop/gl_window.h"
#include "app/desktop/scene_renderer.h"
#include "app/desktop/session_recorder.h"
#include "app/desktop/ui_renderer.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "platform/ads/ad_profile.h"

namespace desktop {
namespace {

using engine::Color;
using engine::Vec2;

enum PointerKind { kDown, kMove, kUp };

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::optional<engine::Key> GameKey(SDL_Keycode key) {
  // Z and R are the game's development keys; the rest of the letters and digits reach it too.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<engine::Key>(static_cast<int>(engine::Key::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<engine::Key>(static_cast<int>(engine::Key::Num0) + (key - SDLK_0));
  switch (key) {
    case SDLK_SPACE: return engine::Key::Space;
    case SDLK_RETURN: return engine::Key::Enter;
    case SDLK_LEFT: return engine::Key::Left;
    case SDLK_RIGHT: return engine::Key::Right;
    case SDLK_UP: return engine::Key::Up;
    case SDLK_DOWN: return engine::Key::Down;
    default: return std::nullopt;
  }
}

// The window events that are the game's focus. On the desktop, the window's keyboard focus; in a
// web page, the page being shown: hidden (another tab or app, the phone locked) the game loses
// its focus, while the browser window's own focus (its address bar, a window beside it) does not
// pause the game.
#ifdef __EMSCRIPTEN__
constexpr SDL_WindowEventID kFocusLost = SDL_WINDOWEVENT_HIDDEN;
constexpr SDL_WindowEventID kFocusGained = SDL_WINDOWEVENT_SHOWN;
#else
constexpr SDL_WindowEventID kFocusLost = SDL_WINDOWEVENT_FOCUS_LOST;
constexpr SDL_WindowEventID kFocusGained = SDL_WINDOWEVENT_FOCUS_GAINED;
#endif

#ifdef __EMSCRIPTEN__
// Browsers let a page make sound only once the player has touched, clicked or typed in it; the
// page's start-up script makes its audio context then (web/page_pre.js), and the sound starts
// with the first frame after that. (Made earlier, it would stay silent, and making it costs the
// page's start a good part of a second.)
bool SoundAllowed() { return EM_ASM_INT({ return Module["SDL2"] && Module["SDL2"].audioContext ? 1 : 0; }) != 0; }
#else
bool SoundAllowed() { return true; }
#endif

// A page makes its GL context at its first frame's drawing, after the game has loaded and stepped
// that frame: a browser that has only just started takes several tenths of a second to bring up
// its GPU process, and making a context waits for that, so the game's own start goes first and
// fills the wait. A desktop window opens at once, so that a missing display or GL is reported
// before the game loads.
#ifdef __EMSCRIPTEN__
constexpr bool kGlAtFirstDrawing = true;
#else
constexpr bool kGlAtFirstDrawing = false;
#endif

}  // namespace

DesktopHost::DesktopHost(const DesktopHostDef& def, std::shared_ptr<app::PlayerAdViewer> viewer)
    : def_(def), viewer_(std::move(viewer)) {
  ui_ = std::make_unique<UiRenderer>();
  ads_ = std::make_unique<AdOverlay>(*viewer_);
  dev_ = std::make_unique<DevOverlay>(def.dataDir);
  if (!kGlAtFirstDrawing) OpenWindow();
  // A window plays its sounds aloud; a screenshot stays silent.
  if (!def.offscreen) StartSound();
  if (!def.record.empty()) recorder_ = std::make_unique<SessionRecorder>(def.record);
}

void DesktopHost::OpenWindow() {
  if (window_) return;
  GlWindowDef w;
  w.offscreen = def_.offscreen;
  w.width = def_.offscreen ? 64 : def_.width;
  w.height = def_.offscreen ? 64 : def_.height;
  window_ = std::make_unique<GlWindow>(w);
  canvas_ = std::make_unique<Canvas2D>();
  scene_ = std::make_unique<SceneRenderer>();
  scene_->SetShowColliders(def_.showColliders);
  engine::Log::Info("Desktop front-end on " + window_->Describe());
#ifdef __EMSCRIPTEN__
  WatchFocusOnce();
#endif
}

void DesktopHost::StartSound() {
  if (soundTried_ || !SoundAllowed()) return;
  soundTried_ = true;
  // A machine without a sound device plays on silently.
  try {
    engine::SetAudioBackend(std::make_unique<engine::SdlAudioBackend>());
    audioInstalled_ = true;
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("No sound: ") + e.what());
  }
}

DesktopHost::~DesktopHost() {
#ifdef __EMSCRIPTEN__
  if (watchingFocus_) SDL_DelEventWatch(&DesktopHost::WatchFocus, this);
#endif
  if (audioInstalled_) engine::SetAudioBackend(nullptr);
}

engine::Vec2 DesktopHost::GameScreen(engine::Runtime& runtime) const { return runtime.ScreenSize(); }

PixelRect DesktopHost::Viewport(int width, int height) const {
  if (def_.fillWindow) return {0, 0, std::max(1, width), std::max(1, height)};
  return PortraitViewport(width, height);
}

void DesktopHost::Attach(engine::Runtime& runtime) {
  // The run has set its ad profile (--ads) by now.
  const platform::ads::AdProfile profile = platform::ads::CurrentAdProfile();
  bannerNetwork_ = profile.network;
  earnReward_ = profile.earnReward;
  if (def_.showOverlay && !dev_->IsShown()) dev_->Toggle();
  if (dev_->IsShown()) dev_->Watch(runtime.GetScene());
  lastFrame_ = Clock::now();
  frameStart_ = lastFrame_;
#ifdef __EMSCRIPTEN__
  runtime_ = &runtime;
  WatchFocusOnce();
#endif
}

void DesktopHost::PointerEvent(engine::Runtime& runtime, int kind, float windowX, float windowY, int64_t frame) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  window_->WindowSize(ww, wh);
  window_->DrawableSize(dw, dh);
  // Mouse events come in window units; the viewport is in drawable pixels (they differ on HiDPI).
  const Vec2 p{windowX * static_cast<float>(dw) / static_cast<float>(std::max(1, ww)),
               windowY * static_cast<float>(dh) / static_cast<float>(std::max(1, wh))};
  const PixelRect viewport = Viewport(dw, dh);
  const Vec2 drawable{static_cast<float>(dw), static_cast<float>(dh)};
  const Vec2 game = GameScreen(runtime);
  engine::Input& input = runtime.GetInput();
  const double now = runtime.GetTime().UnscaledTimeSinceStart();

  // A shown ad takes every press: the game under it sees none.
  if (kind == kDown && ads_->IsOpen()) {
    const auto at = WindowToGame(p, drawable, viewport, {static_cast<float>(viewport.width), static_cast<float>(viewport.height)});
    if (!at) return;
    pressOnAd_ = true;
    const AdHit hit = ads_->HitTest(*at, {static_cast<float>(viewport.width), static_cast<float>(viewport.height)}, now);
    if (hit == AdHit::Close && viewer_->Close()) {
      if (recorder_) recorder_->Ad(frame, "close");
    } else if (hit == AdHit::Body && viewer_->Click()) {
      if (recorder_) recorder_->Ad(frame, "click");
    }
    return;
  }
  if (pressOnAd_) {
    if (kind == kUp) pressOnAd_ = false;
    return;
  }
  if (kind == kDown) {
    const auto at = WindowToGame(p, drawable, viewport, game);
    if (!at || pointerHeld_) return;  // a press on the bars beside the game is no touch
    pointerHeld_ = true;
    SDL_CaptureMouse(SDL_TRUE);
    input.InjectPointerDown(*at);
    if (recorder_) recorder_->PointerDown(frame, *at);
    return;
  }
  const Vec2 at = WindowToGameClamped(p, drawable, viewport, game);
  if (kind == kMove) {
    input.InjectPointerMove(at);
    if (recorder_) recorder_->PointerMove(frame, at);
    return;
  }
  if (!pointerHeld_) return;
  pointerHeld_ = false;
  SDL_CaptureMouse(SDL_FALSE);
  input.InjectPointerUp(at);
  if (recorder_) recorder_->PointerUp(frame, at);
}

void DesktopHost::HandleEvent(engine::Runtime& runtime, const SDL_Event& e, int64_t frame, bool& quit) {
  switch (e.type) {
    case SDL_QUIT:
      quit = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) PointerEvent(runtime, kDown, static_cast<float>(e.button.x), static_cast<float>(e.button.y), frame);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) PointerEvent(runtime, kUp, static_cast<float>(e.button.x), static_cast<float>(e.button.y), frame);
      break;
    case SDL_MOUSEMOTION:
      PointerEvent(runtime, kMove, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), frame);
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;
      const SDL_Keycode key = e.key.keysym.sym;
      if (key == SDLK_F1) {
        dev_->Toggle();
        if (dev_->IsShown()) dev_->Watch(runtime.GetScene());
      } else if (key == SDLK_F2) {
        scene_->SetShowColliders(!scene_->ShowColliders());
      } else if (auto k = GameKey(key)) {
        runtime.GetInput().InjectKeyDown(*k);
        if (recorder_) recorder_->Key(frame, *k);
      }
      break;
    }
    case SDL_WINDOWEVENT:
#ifndef __EMSCRIPTEN__  // a page's focus changes as its events come (WatchFocus)
      if (e.window.event == kFocusLost || e.window.event == kFocusGained) {
        FocusChanged(runtime, e.window.event == kFocusGained, frame);
      }
#endif
      break;
    default:
      break;
  }
}

void DesktopHost::FocusChanged(engine::Runtime& runtime, bool focused, int64_t frame) {
  // A drag cannot survive the window losing the mouse: the finger is lifted where it was.
  if (!focused && pointerHeld_) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    PointerEvent(runtime, kUp, static_cast<float>(x), static_cast<float>(y), frame);
  }
  if (runtime.HasFocus() != focused) {
    runtime.SetFocus(focused);
    if (recorder_) recorder_->Focus(frame, focused);
  }
}

#ifdef __EMSCRIPTEN__
// Once the run is attached and SDL's events are there (the window is open).
void DesktopHost::WatchFocusOnce() {
  if (watchingFocus_ || def_.offscreen || !runtime_ || !window_) return;
  SDL_AddEventWatch(&DesktopHost::WatchFocus, this);
  watchingFocus_ = true;
}

// A hidden page gets no frames until it is shown again: its focus changes from the browser's own
// event, between frames, so that the game hears of it (reminders, the ads' pause) before the page
// is put to sleep, and not only once it wakes.
int DesktopHost::WatchFocus(void* self, SDL_Event* e) {
  auto& host = *static_cast<DesktopHost*>(self);
  if (host.runtime_ && e->type == SDL_WINDOWEVENT && (e->window.event == kFocusLost || e->window.event == kFocusGained)) {
    host.FocusChanged(*host.runtime_, e->window.event == kFocusGained, host.lastFrameIndex_);
  }
  return 0;
}
#endif

bool DesktopHost::BeginFrame(engine::Runtime& runtime, int64_t frame, double& seconds) {
  frameStart_ = Clock::now();
  if (def_.offscreen) return true;  // the fixed frame time, as a headless run
  bool quit = false;
  StartSound();
  // (Before a page's first drawing there is no window yet, and so no events.)
  if (window_ && def_.fillWindow) {
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    const Vec2 drawable{static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
    if (drawable.x != runtime.ScreenSize().x || drawable.y != runtime.ScreenSize().y) runtime.SetScreenSize(drawable);
  }
  SDL_Event e;
  while (window_ && SDL_PollEvent(&e)) HandleEvent(runtime, e, frame, quit);
  if (ads_->Update(runtime.GetTime().UnscaledTimeSinceStart()) && recorder_) recorder_->Ad(frame, "reward");
  if (quit) {
    if (recorder_) {
      recorder_->Quit(frame);
      recorder_->Save();
      recorder_.reset();
    }
    return false;
  }
  if (!def_.fixedFrames) seconds = Ms(frameStart_ - lastFrame_) / 1000.0;
  lastFrame_ = frameStart_;
  if (dev_->IsShown()) dev_->Watch(runtime.GetScene());
  lastFrameIndex_ = frame;
  return true;
}

void DesktopHost::EndFrame(engine::Runtime& runtime, int64_t) {
  const auto updated = Clock::now();
  if (def_.autoCloseAds) ads_->AutoAct(runtime.GetTime().UnscaledTimeSinceStart(), earnReward_);
  // An offscreen run draws only at its end; with `drawGapMs`, a frame that comes too soon after the
  // last one drawn is skipped. The overlay still shows what the frames cost.
  const bool tooSoon = def_.drawGapMs > 0 && lastDrawn_ && Ms(updated - *lastDrawn_) < def_.drawGapMs;
  if (def_.offscreen || tooSoon) {
    FrameCosts costs;
    costs.update = costs.frame = Ms(updated - frameStart_);
    dev_->TakePhysics(costs.physics, costs.physicsSteps);
    dev_->AddFrame(costs);
    lastSkipped_ = tooSoon;
    return;
  }
  lastDrawn_ = updated;
  lastSkipped_ = false;
  DrawToWindow(runtime);
  const auto drawn = Clock::now();
  FrameCosts costs;
  costs.update = Ms(updated - frameStart_);
  costs.draw = Ms(drawn - updated);
  costs.frame = Ms(drawn - frameStart_);
  dev_->TakePhysics(costs.physics, costs.physicsSteps);
  dev_->AddFrame(costs);
  // (In a web page the browser calls each frame when the display wants one: no pacing there.)
#ifndef __EMSCRIPTEN__
  // Pace to the game's frame rate when the display does not (no vsync, or recording fixed frames).
  const int fps = runtime.GetTime().TargetFrameRate();
  const double target = def_.fixedFrames ? 1000.0 / 60.0 : (fps > 0 ? 1000.0 / fps : 0);
  const double spent = Ms(Clock::now() - frameStart_);
  if (target > spent + 1) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(target - spent - 0.5));
#endif
}

void DesktopHost::Finish(engine::Runtime& runtime) {
  if (recorder_) {
    recorder_->Quit(lastFrameIndex_ + 1);
    recorder_->Save();
    recorder_.reset();
  }
  if (!def_.offscreen) {
    // The last frame, where it came too soon to be drawn: the window shows how the run ended.
    if (lastSkipped_) DrawToWindow(runtime);
    return;
  }
  OffscreenTarget target(def_.width, def_.height);
  DrawFrame(runtime, def_.width, def_.height);
  WritePng(target.Read(), def_.screenshot);
}

void DesktopHost::DrawToWindow(engine::Runtime& runtime) {
  OpenWindow();
  int w = 0, h = 0;
  window_->DrawableSize(w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  DrawFrame(runtime, w, h);
  window_->Present();
}

void DesktopHost::DrawFrame(engine::Runtime& runtime, int width, int height) {
  const PixelRect v = Viewport(width, height);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(0.05f, 0.05f, 0.07f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(v.x, v.y, v.width, v.height);
  const Vec2 size{static_cast<float>(v.width), static_cast<float>(v.height)};

  // The backdrop behind the level: a soft vertical gradient.
  canvas_->Begin(size, /*opaque=*/true);
  canvas_->GradientRect({0, 0}, size, Color{0.55f, 0.72f, 0.86f, 1}, Color{0.86f, 0.93f, 0.98f, 1});
  canvas_->End();  // drawn without the depth test, so the depth buffer is still clear for the scene
  scene_->Draw(runtime.GetScene());

  const double now = runtime.GetTime().UnscaledTimeSinceStart();
  canvas_->Begin(size);
  for (const Sprite& s : scene_->Sprites(runtime.GetScene(), size)) {
    if (s.square) {
      const float a = s.turn * 3.14159265f / 180, r = s.radius;
      const Vec2 u{std::cos(a) * r, std::sin(a) * r}, w{-u.y * 0.6f, u.x * 0.6f};
      canvas_->Quad(s.centre - u - w, s.centre + u - w, s.centre + u + w, s.centre - u + w, s.color);
    } else {
      canvas_->Disc(s.centre, s.radius, s.color);
    }
  }
  ui_->Draw(runtime.GetScene(), *canvas_, size, GameScreen(runtime));
  if (const auto banner = ShownBannerColor(*viewer_)) AdOverlay::DrawBanner(*canvas_, size, *banner, bannerNetwork_);
  ads_->Draw(*canvas_, size, now);
  dev_->Draw(*canvas_, size, runtime);
  canvas_->End();
}

}  // namespace desktop
