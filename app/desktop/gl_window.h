#pragma once
// The window and its GL context: SDL2 for the window, input and context, libepoxy as the loader.
// The context is OpenGL 3.3 core; the renderer keeps to what GLES 3.0 also has, so the same code
// runs on a phone's GLES 3 context.

#include <stdexcept>
#include <string>
#include <string_view>

struct SDL_Window;

namespace desktop {

/// Samples per pixel where the game smooths its edges by multisampling (the window, the offscreen
/// image of a screenshot): four is where ropes, rims, rings and rounded buttons stop showing steps
/// at a phone's small screens. A window on a software rasteriser draws without them (below).
inline constexpr int kEdgeSamples = 4;

/// The samples per pixel a window smooths its edges with on the GL renderer named `renderer`
/// (GL_RENDERER): `kEdgeSamples` on a graphics chip, which resolves them for next to nothing, and 1
/// on a software rasteriser (llvmpipe, softpipe, SwiftShader), where four samples cost almost three
/// times the drawing of one (the heaviest level at 1280 x 720: 6.7 ms against 2.4 ms), past the
/// 4 ms a frame's drawing has, and a full-screen window would drop below 60 frames a second.
int WindowSamplesFor(std::string_view renderer);

/// The window or its context could not be made; the message says which step failed and why.
class DesktopError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GlWindowDef {
  std::string title = "Rope Bowl";
  /// Drawable size in pixels at start.
  int width = 540;
  int height = 960;
  /// No window on any display: SDL's offscreen video driver (screenshots, tests, CI).
  bool offscreen = false;
  bool resizable = true;
  /// Wait for the display's refresh in `Present`.
  bool vsync = true;
  /// Samples per pixel of the window's framebuffer (1: none), at most what `WindowSamplesFor`
  /// gives its renderer. A display that offers no multisampled framebuffer gets a plain one;
  /// `Samples()` says what was made.
  int samples = kEdgeSamples;
};

class GlWindow {
 public:
  /// Starts SDL's video (and events) and makes the window current. Throws `DesktopError`.
  explicit GlWindow(const GlWindowDef& def);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  /// Whether a visible window can be opened here (a display is there and SDL can reach it).
  static bool DisplayAvailable();

  SDL_Window* Handle() const { return window_; }
  /// Size of the default framebuffer in pixels.
  void DrawableSize(int& width, int& height) const;
  /// Size of the window in the units mouse events use.
  void WindowSize(int& width, int& height) const;
  void Present();
  bool IsOffscreen() const { return offscreen_; }
  /// Samples per pixel of the window's framebuffer (1 when it is not multisampled).
  int Samples() const { return samples_; }
  /// "OpenGL 3.3 (Core Profile) Mesa ..., llvmpipe, 4 samples per pixel": for the developer
  /// overlay and logs.
  std::string Describe() const;

 private:
  void Open(const GlWindowDef& def);
  /// Opens the window and its context with `samples` per pixel (1: none). Returns what failed,
  /// empty when both are made.
  std::string TryOpen(const GlWindowDef& def, int samples);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool offscreen_ = false;
  int samples_ = 1;
};

}  // namespace desktop
