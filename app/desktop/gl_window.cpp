#include "app/desktop/gl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/desktop/gl_api.h"
#include "engine/core/log.h"

namespace desktop {
namespace {

// The GL driver keeps some of what it allocates (compiled shader code, its own caches) until the
// process ends; under the leak checker those would be reported as our leaks. Allocations made
// while a window lives are therefore left out of the leak check in sanitizer builds.
void IgnoreDriverLeaks(bool begin) {
#if defined(__SANITIZE_ADDRESS__)
  if (begin) {
    __lsan_disable();
  } else {
    __lsan_enable();
  }
#else
  (void)begin;
#endif
}

std::string SdlFailure(const std::string& step) { return step + " failed: " + SDL_GetError(); }

#ifdef __EMSCRIPTEN__
constexpr const char* kContextName = "Making a WebGL 2 context";
#else
constexpr const char* kContextName = "Making an OpenGL 3.3 core context";
#endif

}  // namespace

bool GlWindow::DisplayAvailable() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#else
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::string(driver) == "offscreen") return false;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool ok = SDL_GetNumVideoDisplays() > 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
#endif
}

GlWindow::GlWindow(const GlWindowDef& def) : offscreen_(def.offscreen) {
  IgnoreDriverLeaks(true);
  try {
    Open(def);
  } catch (...) {
    IgnoreDriverLeaks(false);
    throw;
  }
}

void GlWindow::Open(const GlWindowDef& def) {
  if (def.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // A window that loses focus stays where it is rather than minimising (a developer drags the
  // mouse to a terminal and back).
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw DesktopError(SdlFailure("Starting SDL video"));
#ifdef __EMSCRIPTEN__
  // The browser's WebGL 2: OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // The hidden window of a screenshot is never drawn to (the image has its own samples). In a web
  // page the samples are the canvas's antialiasing: measured in headless Chromium's software
  // WebGL, the page's first drawn frame takes as long with it as without (about 0.8 s either
  // way), and a phone's GPU resolves the samples for next to nothing, so the page smooths too.
  const int wanted = def.offscreen ? 1 : std::max(1, def.samples);
  [[maybe_unused]] int made = wanted;  // what the first window has (read natively below)
  std::string why = TryOpen(def, wanted);
  if (!why.empty() && wanted > 1) {
    made = 1;
    // A display without multisampled framebuffers still plays, with stepped edges.
    engine::Log::Warning("No framebuffer of " + std::to_string(wanted) + " samples per pixel here (" + why +
                         "); edges are drawn without smoothing");
    why = TryOpen(def, 1);
  }
  if (!why.empty()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw DesktopError(why);
  }
  SDL_GL_MakeCurrent(window_, context_);
#ifndef __EMSCRIPTEN__
  // Only a made context names its renderer: on a software one the window is made again, plain
  // (it is still hidden, so nothing flashes on the screen).
  if (made > 1) {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    if (WindowSamplesFor(renderer) < wanted) {
      engine::Log::Info("The GL renderer (" + renderer +
                        ") draws in software: edges are drawn without smoothing, which would cost it "
                        "about three times the drawing");
      SDL_GL_DeleteContext(context_);
      SDL_DestroyWindow(window_);
      context_ = nullptr;
      window_ = nullptr;
      why = TryOpen(def, 1);
      if (!why.empty()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DesktopError(why);
      }
      SDL_GL_MakeCurrent(window_, context_);
    }
  }
  if (!def.offscreen) SDL_ShowWindow(window_);
#endif
#ifndef __EMSCRIPTEN__
  SDL_GL_SetSwapInterval(def.vsync && !def.offscreen ? 1 : 0);
#endif
  // (In a page the browser shows each frame, and the swap interval is the page's main-loop timing:
  // setting it here, at the first drawing, would put an unpaced page back on the display's pace.)
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  samples_ = std::max(1, static_cast<int>(samples));
#ifndef __EMSCRIPTEN__
  if (epoxy_gl_version() < 33) {
    const int version = epoxy_gl_version();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw DesktopError("The GL context is version " + std::to_string(version / 10) + "." +
                       std::to_string(version % 10) + "; the renderer needs 3.3");
  }
#endif
}

int WindowSamplesFor(std::string_view renderer) {
  for (const std::string_view software : {"llvmpipe", "softpipe", "SwiftShader", "swrast"}) {
    if (renderer.find(software) != std::string_view::npos) return 1;
  }
  return kEdgeSamples;
}

std::string GlWindow::TryOpen(const GlWindowDef& def, int samples) {
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
#ifdef __EMSCRIPTEN__
  if (def.offscreen) flags |= SDL_WINDOW_HIDDEN;
#else
  // Made hidden; `Open` shows it once its samples are settled.
  flags |= SDL_WINDOW_HIDDEN;
#endif
  if (!def.offscreen && def.resizable) flags |= SDL_WINDOW_RESIZABLE;
  window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width, def.height,
                             flags);
  if (!window_) return SdlFailure("Opening the window");
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::string why = SdlFailure(kContextName);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return why;
  }
  return {};
}

GlWindow::~GlWindow() {
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  IgnoreDriverLeaks(false);
}

void GlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void GlWindow::WindowSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void GlWindow::Present() { SDL_GL_SwapWindow(window_); }

std::string GlWindow::Describe() const {
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "?");
  };
  return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER) +
         (samples_ > 1 ? ", " + std::to_string(samples_) + " samples per pixel" : "");
}

}  // namespace desktop
