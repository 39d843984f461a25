#pragma once
// Flat shapes and text over the 3D scene (HUD, panels, the ad overlay, the developer overlay):
// triangles in framebuffer pixels (origin bottom-left, y up), batched and drawn in one call per
// flush with one texture, the font atlas.

#include <memory>
#include <string_view>
#include <vector>

#include "app/desktop/font_atlas.h"
#include "engine/math/vec.h"

namespace desktop {

class GlProgram;

enum class TextAnchor { Left, Center, Right };

class Canvas2D {
 public:
  /// Needs a current GL context. Throws `DesktopError` when the font fails (a shader that fails
  /// throws it from the first `End`).
  explicit Canvas2D(const std::filesystem::path& fontFile = DefaultFontFile());
  ~Canvas2D();
  Canvas2D(const Canvas2D&) = delete;
  Canvas2D& operator=(const Canvas2D&) = delete;

  const FontAtlas& Font() const { return font_; }

  /// Starts a batch for a framebuffer of `size` pixels. An `opaque` batch replaces what is under
  /// its shapes instead of blending over it (a backdrop: cheaper to fill).
  void Begin(engine::Vec2 size, bool opaque = false);
  void Rect(engine::Vec2 min, engine::Vec2 max, engine::Color color);
  /// A rectangle with rounded corners of `radius` pixels.
  void RoundedRect(engine::Vec2 min, engine::Vec2 max, float radius, engine::Color color);
  /// A vertical gradient from `bottom` to `top` colour.
  void GradientRect(engine::Vec2 min, engine::Vec2 max, engine::Color bottom, engine::Color top);
  void Disc(engine::Vec2 centre, float radius, engine::Color color);
  /// Part of a ring between `inner` and `outer` radius, from `startDegrees` (0 = up) clockwise
  /// over `sweepDegrees`.
  void Arc(engine::Vec2 centre, float inner, float outer, float startDegrees, float sweepDegrees, engine::Color color);
  void Triangle(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, engine::Color color);
  /// A quadrilateral with corners in order round its edge.
  void Quad(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, engine::Vec2 d, engine::Color color);
  /// A line of text `height` pixels high whose baseline passes through `at` (anchored by `anchor`).
  void Text(std::string_view text, engine::Vec2 at, float height, engine::Color color,
            TextAnchor anchor = TextAnchor::Left);
  /// Text with a dark outline, as game labels are drawn; `at` is the centre of the line.
  void GameText(std::string_view text, engine::Vec2 centre, float height, engine::Color color,
                TextAnchor anchor = TextAnchor::Center);
  /// Draws what was added since `Begin` over what is in the framebuffer.
  void End();

 private:
  struct Vertex {
    float x, y, u, v, r, g, b, a;
  };
  /// A run of vertices drawn with one program: text reads the atlas, shapes do not.
  struct Run {
    size_t first;
    bool textured;
  };
  void Push(engine::Vec2 p, engine::Vec2 uv, engine::Color c, bool textured);
  void PushSolid(engine::Vec2 p, engine::Color c) { Push(p, solid_, c, false); }
  /// Checks the programs and reads their uniforms, at the first drawing.
  void Prepare();

  // The programs come first: they compile while the font's atlas is drawn.
  std::unique_ptr<GlProgram> program_, solidProgram_;
  FontAtlas font_;
  engine::Vec2 solid_;
  bool prepared_ = false;
  unsigned texture_ = 0, vao_ = 0, vbo_ = 0;
  int uScreen_ = -1, uSolidScreen_ = -1;
  engine::Vec2 size_;
  bool opaque_ = false;
  std::vector<Vertex> vertices_;
  std::vector<Run> runs_;
};

}  // namespace desktop
