#pragma once
// Draws a scene's 3D content through its main camera into the current viewport: meshes with simple
// lighting, see-through glass, ropes as thin strips, and (as a developer view) the colliders.

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "app/desktop/mesh_builder.h"
#include "engine/math/mat4.h"
#include "engine/math/vec.h"
#include "engine/render/mesh_renderer.h"

namespace engine {
class Scene;
class Camera;
}  // namespace engine

namespace desktop {

class GlProgram;

/// How a surface is shaded (the material's shader name maps onto one of these).
enum class Shading { Lit = 0, Unlit = 1, Glass = 2, RadialFill = 3, Liquid = 4 };

/// Counts of one frame, for the developer overlay and the benchmark.
struct SceneDrawStats {
  int meshes = 0;
  int ropes = 0;
  int particles = 0;
  int drawCalls = 0;
};

/// A point of a particle or a drop as a flat shape on screen (viewport pixels, y up).
struct Sprite {
  engine::Vec2 centre;
  float radius = 0;
  engine::Color color;
  bool square = false;  ///< confetti and sparks are squares; drops and puffs are discs
  float turn = 0;       ///< degrees, for squares
};

class SceneRenderer {
 public:
  /// Needs a current GL context. A shader that fails throws `DesktopError` from the first `Draw`.
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Draws `scene` into the bound framebuffer's current viewport (already cleared).
  void Draw(engine::Scene& scene);
  const SceneDrawStats& Stats() const { return stats_; }
  /// The particles and drops of the frame last drawn, projected into a viewport of `size`
  /// pixels, farthest first; the front-end draws them over the meshes.
  std::vector<Sprite> Sprites(engine::Scene& scene, engine::Vec2 size) const;

  /// Draw every collider as a wire-coloured see-through shape (the developer overlay's view).
  void SetShowColliders(bool show) { showColliders_ = show; }
  bool ShowColliders() const { return showColliders_; }

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int count = 0;
  };
  struct DrawItem {
    const GpuMesh* mesh;
    engine::Mat4 model;
    engine::Color color;
    Shading shading;
    float param = 0;  // arc degrees (radial fill) or liquid surface height (liquid)
    float depth = 0;  // view depth, for sorting see-through items back to front
  };

  GpuMesh Upload(const MeshData& data);
  void UploadDynamic(GpuMesh& mesh, const MeshData& data);
  void Free(GpuMesh& mesh);
  /// How many segments round a curved unit mesh drawn with `model` needs to look round where it
  /// stands on screen, at most `most` (the full mesh).
  int Segments(const engine::Mat4& model, int most) const;
  /// A sphere, a bowl or a capsule (of `heightOverDiameter`) of `segments` round, cached.
  const GpuMesh& Round(engine::MeshKind kind, int segments, float heightOverDiameter = 1);
  static constexpr int kSphereSegments = 24, kBowlSegments = 28, kCapsuleSegments = 20;
  const GpuMesh& Ring(float widthOverDiameter);
  struct TwoToneGpu {
    GpuMesh main, trim;
  };
  /// Spikes and boards are built at their size in the world (their cones and planks keep their
  /// proportions however the node is scaled), cached by kind and size.
  const TwoToneGpu& SizedMesh(engine::MeshKind kind, engine::Vec3 extent);
  void Submit(const DrawItem& item);
  void CollectColliders(engine::Scene& scene);
  void CollectRopes(engine::Scene& scene, engine::Vec3 towardViewer);
  void CollectRenderData(engine::Scene& scene, engine::Vec3 towardViewer);
  void Flush();
  /// Checks the programs and reads their uniforms, at the first drawing.
  void Prepare();

  struct ShadedProgram {
    std::unique_ptr<GlProgram> program;
    int uModel = -1, uViewProj = -1, uNormal = -1, uColor = -1, uParam = -1, uEye = -1;
  };
  std::array<ShadedProgram, 5> programs_;  // by `Shading`
  GpuMesh box_, cylinder_, quad_, fish_, cone_;
  std::map<int, GpuMesh> rings_;
  std::map<std::array<int, 3>, GpuMesh> round_;  // by kind, segments and a capsule's proportion
  std::map<std::array<int, 4>, TwoToneGpu> sized_;
  // Per-frame strips (ropes) and sprites (particles, drops), rebuilt every frame.
  std::deque<GpuMesh> dynamic_;  // stable addresses: draw items point into it
  size_t dynamicUsed_ = 0;
  engine::Mat4 view_, viewProj_;
  engine::Vec3 eye_;
  float pixelsPerUnit_ = 1;  // viewport pixels per world unit at clip w = 1
  engine::Vec3 cameraRight_{1, 0, 0};
  std::vector<DrawItem> opaque_, blended_;
  SceneDrawStats stats_;
  bool showColliders_ = false;
  bool prepared_ = false;
};

/// Shading of a material's shader name ("Lit", "Unlit", "Glass", "RadialFill", "Liquid"); unknown
/// names are lit.
Shading ShadingOf(std::string_view shaderName);

}  // namespace desktop
