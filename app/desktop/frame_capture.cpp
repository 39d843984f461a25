/*
 * Draws into an offscreen GL image, copies a framebuffer's pixels back to memory, and moves such
 * images to and from PNG files. An `OffscreenTarget` allocates its framebuffers in its constructor
 * and leaves the one to draw into bound; `Read` averages the samples when there are several, then
 * leaves the copying to `ReadFramebuffer`. That function reads whichever framebuffer is bound for
 * reading, so it needs no target of its own. The GL calls act on the current context, so the
 * target's context must be current whenever it is used, its destruction included.
 */
#include "app/desktop/frame_capture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/desktop/gl_api.h"
#include "app/desktop/gl_window.h"
#include "engine/core/file_write.h"

namespace desktop {

OffscreenTarget::OffscreenTarget(int width, int height, int samples) : width_(width), height_(height) {
  GLint most = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // The GL's limit caps the request and 1 is its floor: with 4 asked for and a limit of 2, `Make`
  // is tried with 2 and then with 1.
  const int wanted = std::clamp(samples, 1, std::max(1, static_cast<int>(most)));
  // A GL that offers samples but cannot draw them at this size still gets its image, unsmoothed.
  if (Make(wanted) || (wanted > 1 && Make(1))) return;
  // No destructor runs when a constructor throws, so this relies on a failing `Make` having
  // released what it made.
  throw DesktopError("An offscreen image of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels cannot be drawn on this GL");
}

OffscreenTarget::~OffscreenTarget() { Release(); }

bool OffscreenTarget::Make(int samples) {
  // Set before anything can fail, so that after a fallback to 1 it matches the framebuffers, and
  // `Resolve` and `Read` take the plain path.
  samples_ = samples;
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenRenderbuffers(2, rb_);
  const GLenum formats[2] = {GL_RGBA8, GL_DEPTH_COMPONENT24};
  const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
  // Colour and depth get the same sample count: a framebuffer whose renderbuffers differ in it is
  // incomplete.
  for (int i = 0; i < 2; ++i) {
    glBindRenderbuffer(GL_RENDERBUFFER, rb_[i]);
    if (samples > 1) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, formats[i], width_, height_);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, formats[i], width_, height_);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachments[i], GL_RENDERBUFFER, rb_[i]);
  }
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete && samples > 1) {
    // Samples cannot be read back: they are averaged into a plain image first.
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glGenRenderbuffers(1, &resolveRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveRb_);
    // Same size and format as the drawn colour image, which a multisample blit requires; no depth,
    // since only colour is copied.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  }
  if (!complete) Release();
  return complete;
}

void OffscreenTarget::Release() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL skips the name 0 when deleting, so this also cleans up a half-finished `Make`. Zeroing the
  // names afterwards lets the next `Make` start afresh.
  glDeleteRenderbuffers(2, rb_);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteRenderbuffers(1, &resolveRb_);
  glDeleteFramebuffers(1, &resolveFbo_);
  fbo_ = resolveFbo_ = resolveRb_ = rb_[0] = rb_[1] = 0;
}

void OffscreenTarget::Resolve() {
  if (samples_ <= 1) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
  // Both rectangles are equal because a blit that resolves samples cannot scale.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

Image OffscreenTarget::Read() {
  Resolve();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, samples_ > 1 ? resolveFbo_ : fbo_);
  Image image = ReadFramebuffer(width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return image;
}

Image ReadFramebuffer(int width, int height) {
  Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  std::vector<uint8_t> bottomUp(image.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const size_t row = static_cast<size_t>(width) * 4;
  // GL hands over the bottom row first: at height 3, row 0 of the image comes from row 2 of the
  // buffer.
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.rgba.data() + static_cast<size_t>(y) * row,
                bottomUp.data() + static_cast<size_t>(height - 1 - y) * row, row);
  }
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

void WritePng(const Image& image, const std::filesystem::path& file) {
  if (image.width <= 0 || image.height <= 0) throw DesktopError("PNG " + file.string() + ": the image is empty");
  // Encoded in memory, then written whole or not at all: the encoder's own file writer does not
  // check its writes, and a full disk left a truncated image in place of the old one.
  std::string bytes;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    throw DesktopError("PNG " + file.string() + ": the image cannot be encoded");
  }
  try {
    engine::WriteFileAtomically(file, bytes);
  } catch (const engine::FileWriteError& e) {
    throw DesktopError(std::string("PNG ") + e.what());
  }
}

Image ReadPng(const std::filesystem::path& file) {
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, so the buffer is w * h * 4
  // bytes; `channels` receives the file's own count and does not affect the size.
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!data) throw DesktopError("PNG " + file.string() + ": cannot read it (" + stbi_failure_reason() + ")");
  Image image{w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 4)};
  stbi_image_free(data);
  return image;
}

}  // namespace desktop
