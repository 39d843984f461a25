#pragma once
// Text: the printable ASCII glyphs of one TrueType font baked into a single-channel atlas, and the
// layout of a line of text into quads on it. The GL texture lives in `Canvas2D`; this part is plain
// data, so it is tested without a GL context.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"

namespace desktop {

/// The bold face of the game's font (package fonts-dejavu-core).
std::filesystem::path DefaultFontFile();

/// One glyph quad of laid-out text: screen rectangle (y up) and atlas coordinates (0..1, v down).
struct GlyphQuad {
  engine::Vec2 min, max;
  engine::Vec2 uvMin, uvMax;
};

class FontAtlas {
 public:
  /// Atlas edge in pixels; glyphs are baked at `kBakePixels` high.
  static constexpr int kSize = 1024;
  static constexpr float kBakePixels = 72;

  /// Reads and bakes the font. Throws `DesktopError` naming the file when it is missing or not a font.
  explicit FontAtlas(const std::filesystem::path& fontFile);

  /// `kSize` × `kSize` coverage bytes, row 0 at the top; the last 4 × 4 pixels are solid (for
  /// untextured shapes drawn in the same batch).
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  /// Atlas coordinates of a solid texel.
  engine::Vec2 SolidUv() const;

  /// Width in pixels of `text` drawn `pixelHeight` high (the height of one line).
  float Measure(std::string_view text, float pixelHeight) const;
  /// Quads of `text` with the baseline's left end at `origin` (y up), `pixelHeight` high. Bytes
  /// outside printable ASCII draw as "?".
  std::vector<GlyphQuad> Layout(std::string_view text, engine::Vec2 origin, float pixelHeight) const;
  /// Distance from the baseline to the top of capital letters, as a fraction of the line height.
  float Ascent() const { return ascent_; }

 private:
  struct Glyph {
    uint16_t x0, y0, x1, y1;  // atlas pixels
    float xoff, yoff, advance;
  };
  const Glyph& GlyphOf(char c) const;

  std::vector<uint8_t> pixels_;
  std::array<Glyph, 95> glyphs_{};
  float ascent_ = 0.75f;
};

}  // namespace desktop
