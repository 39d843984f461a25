/*
 * Bakes a font into a bitmap once, in the constructor, and afterwards answers measuring and layout
 * queries from the stored glyph table. Measure and Layout scale the baked metrics by pixelHeight /
 * kBakePixels and share GlyphOf, so a measured width equals the distance Layout advances.
 */
#include "app/desktop/font_atlas.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>

#include "app/desktop/gl_window.h"

namespace desktop {

std::filesystem::path DefaultFontFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

FontAtlas::FontAtlas(const std::filesystem::path& fontFile) : pixels_(static_cast<size_t>(kSize) * kSize, 0) {
  std::ifstream in(fontFile, std::ios::binary);
  if (!in) throw DesktopError("Font " + fontFile.string() + ": cannot read it (package fonts-dejavu-core)");
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  // The reader trusts the file's tables: look at the header first, so that a file that is no font
  // is refused rather than read out of bounds.
  const bool header = data.size() >= 12 && stbtt_GetNumberOfFonts(data.data()) > 0;
  const int offset = header ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) {
    throw DesktopError("Font " + fontFile.string() + ": not a TrueType font");
  }
  std::array<stbtt_bakedchar, 95> baked{};
  const int rows = stbtt_BakeFontBitmap(data.data(), 0, kBakePixels, pixels_.data(), kSize, kSize, 32, 95, baked.data());
  if (rows == 0) throw DesktopError("Font " + fontFile.string() + ": its glyphs do not fit the atlas");
  for (size_t i = 0; i < baked.size(); ++i) {
    const stbtt_bakedchar& b = baked[i];
    glyphs_[i] = {b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance};
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Font units, with descent negative: an H 1440 high with ascent 1900 and descent -500 gives 1440
  // / 2400 = 0.6. If the font has no box for H, the default stays.
  if (stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)) {
    ascent_ = static_cast<float>(y1) / static_cast<float>(ascent - descent);
  }
  // Must follow the baking, because stbtt_BakeFontBitmap clears the whole bitmap first.
  for (int y = kSize - 4; y < kSize; ++y) {
    for (int x = kSize - 4; x < kSize; ++x) pixels_[static_cast<size_t>(y) * kSize + x] = 255;
  }
}

engine::Vec2 FontAtlas::SolidUv() const {
  // The middle of the solid 4 × 4 block: 1022 / 1024, two pixels from either edge, so linear
  // filtering also meets only solid texels.
  const float c = (static_cast<float>(kSize) - 2) / static_cast<float>(kSize);
  return {c, c};
}

const FontAtlas::Glyph& FontAtlas::GlyphOf(char c) const {
  // Where char is signed, bytes from 128 up would be negative; as unsigned they fail the range
  // test and become "?". 'A' (65) gives index 33.
  const auto code = static_cast<unsigned char>(c);
  return glyphs_[(code >= 32 && code < 127) ? code - 32 : '?' - 32];
}

float FontAtlas::Measure(std::string_view text, float pixelHeight) const {
  const float scale = pixelHeight / kBakePixels;
  float width = 0;
  for (char c : text) width += GlyphOf(c).advance * scale;
  return width;
}

std::vector<GlyphQuad> FontAtlas::Layout(std::string_view text, engine::Vec2 origin, float pixelHeight) const {
  const float scale = pixelHeight / kBakePixels;
  const float inv = 1.0f / static_cast<float>(kSize);
  std::vector<GlyphQuad> quads;
  quads.reserve(text.size());
  float x = origin.x;
  for (char c : text) {
    const Glyph& g = GlyphOf(c);
    // A blank glyph such as the space gives no quad but still advances x, so there can be fewer
    // quads than characters.
    if (g.x1 > g.x0) {
      GlyphQuad q;
      // The baked offsets are y down from the baseline; the screen is y up.
      q.min = {x + g.xoff * scale, origin.y - (g.yoff + static_cast<float>(g.y1 - g.y0)) * scale};
      q.max = {x + (g.xoff + static_cast<float>(g.x1 - g.x0)) * scale, origin.y - g.yoff * scale};
      // v runs down while y runs up, so uvMin.y belongs to the glyph's top edge, q.max.y, and
      // uvMax.y to q.min.y.
      q.uvMin = {static_cast<float>(g.x0) * inv, static_cast<float>(g.y0) * inv};
      q.uvMax = {static_cast<float>(g.x1) * inv, static_cast<float>(g.y1) * inv};
      quads.push_back(q);
    }
    x += g.advance * scale;
  }
  return quads;
}

}  // namespace desktop
