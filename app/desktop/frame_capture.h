#pragma once
// Drawing into an offscreen image, reading a frame back and writing it as a PNG.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace desktop {

/// An offscreen colour and depth target of a given size, bound while it lives (the default
/// framebuffer is bound again when it goes). Throws `DesktopError` when the GL cannot draw one.
class OffscreenTarget {
 public:
  OffscreenTarget(int width, int height);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

 private:
  void Release();
  unsigned fbo_ = 0, rb_[2] = {0, 0};
};

/// RGBA bytes, row 0 at the top.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

/// The bound framebuffer's `width` × `height` pixels from the bottom-left corner, turned so that
/// row 0 is the top, with alpha forced to 255 (blending leaves it partial, which image viewers
/// show washed out).
Image ReadFramebuffer(int width, int height);

/// Writes `image` as a PNG, whole or not at all (a temporary file beside it, renamed over it).
/// Throws `DesktopError` naming the file when it cannot be written; an old file stays as it was.
void WritePng(const Image& image, const std::filesystem::path& file);
/// Reads a PNG written by `WritePng` (or any 8-bit PNG) as RGBA. Throws `DesktopError`.
Image ReadPng(const std::filesystem::path& file);

}  // namespace desktop
