#include "app/desktop/frame_capture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <string>

#include "app/desktop/gl_api.h"
#include "app/desktop/gl_window.h"
#include "engine/core/file_write.h"

namespace desktop {

OffscreenTarget::OffscreenTarget(int width, int height) {
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenRenderbuffers(2, rb_);
  glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
  glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    throw DesktopError("An offscreen image of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels cannot be drawn on this GL");
  }
}

OffscreenTarget::~OffscreenTarget() { Release(); }

void OffscreenTarget::Release() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(2, rb_);
  glDeleteFramebuffers(1, &fbo_);
}

Image ReadFramebuffer(int width, int height) {
  Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  std::vector<uint8_t> bottomUp(image.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const size_t row = static_cast<size_t>(width) * 4;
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
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!data) throw DesktopError("PNG " + file.string() + ": cannot read it (" + stbi_failure_reason() + ")");
  Image image{w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 4)};
  stbi_image_free(data);
  return image;
}

}  // namespace desktop
