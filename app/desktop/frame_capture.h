#pragma once
// Drawing into an offscreen image, reading a frame back and writing it as a PNG.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/desktop/gl_window.h"

namespace desktop {

/// RGBA bytes, row 0 at the top.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

/// An offscreen colour and depth target of a given size, bound while it lives (the default
/// framebuffer is bound again when it goes). Drawn with `samples` per pixel, as many as the GL
/// offers up to that (1: none); `Read` resolves them into one colour per pixel. Throws
/// `DesktopError` when the GL cannot draw one.
class OffscreenTarget {
 public:
  OffscreenTarget(int width, int height, int samples = kEdgeSamples);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  /// Samples per pixel it draws with.
  int Samples() const { return samples_; }
  /// Averages each pixel's samples into the image that `Read` reads (the work a window's swap
  /// does); the target stays bound for drawing.
  void Resolve();
  /// The drawn image, resolved: row 0 at the top, opaque.
  Image Read();

 private:
  /// Makes the framebuffers; false (and nothing left made) when the GL cannot draw this many samples.
  bool Make(int samples);
  void Release();
  int width_ = 0, height_ = 0, samples_ = 1;
  // The framebuffer drawn into (multisampled when `samples_` > 1) and, then, the one it resolves into.
  unsigned fbo_ = 0, rb_[2] = {0, 0};
  unsigned resolveFbo_ = 0, resolveRb_ = 0;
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
