/*
 * Collects shapes and text as coloured triangles in pixels and sends them to GL in one upload. A
 * batch runs from Begin through the drawing calls to End; until End nothing reaches the GPU. The
 * shapes are built from one another and finish in Push, which fills the shared vertex list and
 * notes where it switches between shapes and text. End then draws those stretches in the order
 * they were added, so later calls cover earlier ones.
 */
#include "app/desktop/canvas_2d.h"

#include <cmath>
#include <numbers>

#include "app/desktop/gl_api.h"
#include "app/desktop/gl_program.h"
#include "app/desktop/mesh_builder.h"

namespace desktop {
namespace {

using engine::Color;
using engine::Vec2;

// Maps pixels to GL's -1 to 1 range: on a screen 540 wide, x = 0 gives -1, 270 gives 0 and 540
// gives 1.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The atlas has one channel, read as coverage: it scales the alpha and leaves the colour alone, so
// one atlas serves text of any colour.
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// Shapes without text skip the atlas: on a software rasteriser a texture read is most of a flat
// pixel's cost, and the HUD's cards and the backdrop are most of its pixels.
constexpr const char* kSolidFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

// Members are initialised in the order the class declares them, so `font_` has to stay declared
// before `solid_`, which is read from it. The programs are not checked here; Prepare does that at
// the first drawing.
Canvas2D::Canvas2D(const std::filesystem::path& fontFile)
    : program_(std::make_unique<GlProgram>("canvas", kVertex, kFragment)),
      solidProgram_(std::make_unique<GlProgram>("canvas shapes", kVertex, kSolidFragment)),
      font_(fontFile),
      solid_(font_.SolidUv()) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The atlas has one byte per pixel. GL's default row alignment of 4 would misread rows whose
  // length is not a multiple of four.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               font_.Pixels().data());
  // GL's default minifying filter wants mipmaps; with only level 0 uploaded, the texture would be
  // incomplete without this line.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // A Vertex is 8 floats: position at float 0, atlas coordinates at 2, colour at 4. A change to
  // the struct has to be matched in these offsets and in the shader's locations.
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes the offset into the bound buffer as a pointer.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes the offset into the bound buffer as a pointer.
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
}

void Canvas2D::Prepare() {
  if (prepared_) return;
  program_->Check();
  solidProgram_->Check();
  uScreen_ = program_->Uniform("uScreen");
  uSolidScreen_ = solidProgram_->Uniform("uScreen");
  program_->Use();
  glUniform1i(program_->Uniform("uAtlas"), 0);
  // Set last, so that when a check throws, the next End tries again instead of drawing with unread
  // uniforms.
  prepared_ = true;
}

Canvas2D::~Canvas2D() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteTextures(1, &texture_);
}

void Canvas2D::Begin(Vec2 size, bool opaque) {
  size_ = size;
  opaque_ = opaque;
  vertices_.clear();
  runs_.clear();
}

void Canvas2D::Push(Vec2 p, Vec2 uv, Color c, bool textured) {
  // A new run opens only when the kind changes, and it must be noted before its first vertex is
  // added. A rectangle (6 vertices), a two-glyph label (12) and a disc give runs starting at 0, 6
  // and 18.
  if (runs_.empty() || runs_.back().textured != textured) runs_.push_back({vertices_.size(), textured});
  vertices_.push_back({p.x, p.y, uv.x, uv.y, c.r, c.g, c.b, c.a});
}

void Canvas2D::Rect(Vec2 min, Vec2 max, Color color) { GradientRect(min, max, color, color); }

void Canvas2D::GradientRect(Vec2 min, Vec2 max, Color bottom, Color top) {
  PushSolid(min, bottom);
  PushSolid({max.x, min.y}, bottom);
  PushSolid(max, top);
  PushSolid(min, bottom);
  PushSolid(max, top);
  PushSolid({min.x, max.y}, top);
}

void Canvas2D::Triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
  PushSolid(a, color);
  PushSolid(b, color);
  PushSolid(c, color);
}

// Split along the diagonal from a to c, which fits any convex shape.
void Canvas2D::Quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color color) {
  Triangle(a, b, c, color);
  Triangle(a, c, d, color);
}

void Canvas2D::Disc(Vec2 centre, float radius, Color color) { Arc(centre, 0, radius, 0, 360, color); }

void Canvas2D::Arc(Vec2 centre, float inner, float outer, float startDegrees, float sweepDegrees, Color color) {
  // As many sides as keep the edge within half a pixel of the curve (a small button's corner
  // needs three, a large disc up to one every 6 degrees).
  const float round = static_cast<float>(RoundSegments(outer, 60));
  // The sides are shared out by angle: if a full circle gets 24, a 90-degree corner gets 6. The
  // absolute value lets a sweep run anticlockwise.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweepDegrees) / 360 * round)));
  auto at = [&](float degrees, float r) {
    const float a = degrees * kPi / 180;
    // Sine for x and cosine for y put 0 degrees at the top and 90 at the right.
    return Vec2{centre.x + std::sin(a) * r, centre.y + std::cos(a) * r};
  };
  for (int i = 0; i < steps; ++i) {
    const float a0 = startDegrees + sweepDegrees * static_cast<float>(i) / static_cast<float>(steps);
    const float a1 = startDegrees + sweepDegrees * static_cast<float>(i + 1) / static_cast<float>(steps);
    const Vec2 o0 = at(a0, outer), o1 = at(a1, outer), i0 = at(a0, inner), i1 = at(a1, inner);
    Triangle(i0, o0, o1, color);
    // With no inner radius i0 and i1 are both the centre, so this triangle would have no area.
    if (inner > 0) Triangle(i0, o1, i1, color);
  }
}

// Three rectangles and four quarter discs meet without overlapping, as an overlap would show as a
// darker or denser patch in a translucent colour.
void Canvas2D::RoundedRect(Vec2 min, Vec2 max, float radius, Color color) {
  // A 100 x 20 box with radius 15 gets 10: its ends become half circles and the side rectangles
  // shrink to no height.
  radius = std::min({radius, (max.x - min.x) / 2, (max.y - min.y) / 2});
  if (radius <= 0.5f) return Rect(min, max, color);
  Rect({min.x + radius, min.y}, {max.x - radius, max.y}, color);
  Rect({min.x, min.y + radius}, {min.x + radius, max.y - radius}, color);
  Rect({max.x - radius, min.y + radius}, {max.x, max.y - radius}, color);
  Arc({max.x - radius, max.y - radius}, 0, radius, 0, 90, color);
  Arc({max.x - radius, min.y + radius}, 0, radius, 90, 90, color);
  Arc({min.x + radius, min.y + radius}, 0, radius, 180, 90, color);
  Arc({min.x + radius, max.y - radius}, 0, radius, 270, 90, color);
}

void Canvas2D::Text(std::string_view text, Vec2 at, float height, Color color, TextAnchor anchor) {
  if (anchor != TextAnchor::Left) {
    const float width = font_.Measure(text, height);
    at.x -= anchor == TextAnchor::Center ? width / 2 : width;
  }
  for (const GlyphQuad& q : font_.Layout(text, at, height)) {
    // Atlas v runs down while the screen's y runs up.
    Push(q.min, {q.uvMin.x, q.uvMax.y}, color, true);
    Push({q.max.x, q.min.y}, {q.uvMax.x, q.uvMax.y}, color, true);
    Push(q.max, {q.uvMax.x, q.uvMin.y}, color, true);
    Push(q.min, {q.uvMin.x, q.uvMax.y}, color, true);
    Push(q.max, {q.uvMax.x, q.uvMin.y}, color, true);
    Push({q.min.x, q.max.y}, {q.uvMin.x, q.uvMin.y}, color, true);
  }
}

void Canvas2D::GameText(std::string_view text, Vec2 centre, float height, Color color, TextAnchor anchor) {
  const Vec2 baseline{centre.x, centre.y - height * font_.Ascent() / 2};
  const float o = std::max(1.0f, height * 0.06f);
  const Color outline{0.1f, 0.08f, 0.2f, color.a * 0.85f};
  // Five dark copies go under the text: one to each side, and one twice as far down, which makes
  // the lower edge heavier. Each label therefore costs six times its glyphs.
  for (const Vec2 d : {Vec2{-o, 0}, Vec2{o, 0}, Vec2{0, -o}, Vec2{0, o}, Vec2{0, -2 * o}}) {
    Text(text, baseline + d, height, outline, anchor);
  }
  Text(text, baseline, height, color, anchor);
}

void Canvas2D::End() {
  if (vertices_.empty()) return;
  Prepare();
  glDisable(GL_DEPTH_TEST);
  // Discs and arcs wind clockwise and rectangles anticlockwise, so culling would drop one or the
  // other.
  glDisable(GL_CULL_FACE);
  if (opaque_) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: a source alpha of 0.5 over
    // 1 gives 0.5 + 1 * 0.5 = 1, where the colour's factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  // Each program keeps its own uniforms, so both need the size of this batch.
  for (GlProgram* p : {solidProgram_.get(), program_.get()}) {
    p->Use();
    glUniform2f(p == program_.get() ? uScreen_ : uSolidScreen_, size_.x, size_.y);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  // In the order added, a call per run of shapes or of text.
  for (size_t i = 0; i < runs_.size(); ++i) {
    const size_t end = i + 1 < runs_.size() ? runs_[i + 1].first : vertices_.size();
    (runs_[i].textured ? program_ : solidProgram_)->Use();
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(runs_[i].first), static_cast<GLsizei>(end - runs_[i].first));
  }
  glBindVertexArray(0);
  vertices_.clear();
  runs_.clear();
}

}  // namespace desktop
