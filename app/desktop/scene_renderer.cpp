#include "app/desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/desktop/gl_api.h"
#include "app/desktop/gl_program.h"
#include "engine/camera/camera.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rope.h"
#include "engine/render/animator.h"
#include "engine/render/drop_spawner.h"
#include "engine/render/liquid_volume.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/property_id.h"
#include "engine/render/render_world.h"

namespace desktop {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Vec3;

constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uNormal;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(uNormal) * aNormal;
  vLocal = aPosition;
  gl_Position = uViewProj * world;
}
)";

// One source, compiled once per way of shading (`SHADING` is the `Shading` value): a software
// rasteriser runs every branch of a shader for every pixel, so a mode switch at run time made each
// lit pixel pay for the glass, the fill and the liquid too, and its `discard` cost every draw the
// early depth test. Light comes from the upper left, in front of the scene (the world's z points
// away from the camera).
constexpr const char* kFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
uniform vec4 uColor;
uniform float uParam;
uniform vec3 uEye;
out vec4 fragColor;
const vec3 kLight = vec3(-0.45, 0.75, -0.5);
void main() {
#if SHADING == 1
  fragColor = uColor;
#elif SHADING == 3
  float angle = degrees(atan(vLocal.x, vLocal.y));
  if (angle < 0.0) angle += 360.0;
  float shown = angle <= uParam ? 1.0 : 0.22;
  fragColor = vec4(uColor.rgb, uColor.a * shown);
#else
#if SHADING == 4
  if (vWorld.y > uParam) discard;
#endif
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  if (!gl_FrontFacing) n = -n;
  if (dot(n, v) < 0.0) n = -n;
  vec3 l = normalize(kLight);
  float diffuse = max(dot(n, l), 0.0);
  // The highlight's power of 40 by squaring (x^32 x^8): a software rasteriser's pow is a log and an
  // exponential per pixel.
  float h = max(dot(n, normalize(l + v)), 0.0);
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8;
  float spec = h16 * h16 * h8;
#if SHADING == 2
  float edge = 1.0 - max(dot(n, v), 0.0);
  float rim = edge * edge;
  vec3 tint = uColor.rgb * (0.55 + 0.45 * diffuse);
  fragColor = vec4(tint + vec3(0.9) * spec, clamp(uColor.a * 0.45 + rim * 0.55 + spec, 0.0, 1.0));
#elif SHADING == 4
  vec3 c = gl_FrontFacing ? uColor.rgb * (0.6 + 0.4 * diffuse) : uColor.rgb * 1.15;
  fragColor = vec4(c + vec3(0.5) * spec, uColor.a);
#else
  vec3 c = uColor.rgb * (0.52 + 0.6 * diffuse) + vec3(0.35) * spec;
  fragColor = vec4(c, uColor.a);
#endif
#endif
}
)";
/// Key of a cached mesh whose shape depends on a ratio (two decimals are plenty on screen).
int RatioKey(float ratio) { return static_cast<int>(std::lround(ratio * 100)); }

Mat4 NodeMatrix(const engine::Node& node) { return Mat4::TRS(node.Position(), node.Rotation(), node.LossyScale()); }

}  // namespace

Shading ShadingOf(std::string_view shaderName) {
  if (shaderName == "Unlit") return Shading::Unlit;
  if (shaderName == "Glass") return Shading::Glass;
  if (shaderName == "RadialFill") return Shading::RadialFill;
  if (shaderName == "Liquid") return Shading::Liquid;
  return Shading::Lit;
}

SceneRenderer::SceneRenderer() {
  // Every way of shading compiles while the meshes are built; `Prepare` checks them.
  for (size_t i = 0; i < programs_.size(); ++i) {
    const std::string define = "#define SHADING " + std::to_string(i) + "\n";
    programs_[i].program = std::make_unique<GlProgram>("scene", kVertex, define + kFragment);
  }
  box_ = Upload(BuildBox());
  cylinder_ = Upload(BuildCylinder());
  quad_ = Upload(BuildQuad());
  fish_ = Upload(BuildFish());
  cone_ = Upload(BuildCone());
}

void SceneRenderer::Prepare() {
  if (prepared_) return;
  for (ShadedProgram& p : programs_) p.program->Check();
  for (ShadedProgram& p : programs_) {
    p.uModel = p.program->Uniform("uModel");
    p.uViewProj = p.program->Uniform("uViewProj");
    p.uNormal = p.program->Uniform("uNormal");
    p.uColor = p.program->Uniform("uColor");
    p.uParam = p.program->Uniform("uParam");
    p.uEye = p.program->Uniform("uEye");
  }
  prepared_ = true;
}

SceneRenderer::~SceneRenderer() {
  for (GpuMesh* m : {&box_, &cylinder_, &quad_, &fish_, &cone_}) Free(*m);
  for (auto& [key, m] : sized_) {
    Free(m.main);
    Free(m.trim);
  }
  for (auto& [key, m] : round_) Free(m);
  for (auto& [key, m] : rings_) Free(m);
  for (GpuMesh& m : dynamic_) Free(m);
}

SceneRenderer::GpuMesh SceneRenderer::Upload(const MeshData& data) {
  GpuMesh mesh;
  glGenVertexArrays(1, &mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glGenBuffers(1, &mesh.ibo);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes the offset into the bound buffer as a pointer.
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(sizeof(Vec3)));
  UploadDynamic(mesh, data);
  glBindVertexArray(0);
  return mesh;
}

void SceneRenderer::UploadDynamic(GpuMesh& mesh, const MeshData& data) {
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_DYNAMIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_DYNAMIC_DRAW);
  mesh.count = static_cast<int>(data.indices.size());
}

void SceneRenderer::Free(GpuMesh& mesh) {
  glDeleteBuffers(1, &mesh.vbo);
  glDeleteBuffers(1, &mesh.ibo);
  glDeleteVertexArrays(1, &mesh.vao);
  mesh = {};
}

int SceneRenderer::Segments(const Mat4& model, int most) const {
  // The unit mesh's widest axis after `model`, in pixels where its centre stands.
  float widest = 0;
  for (int c = 0; c < 3; ++c) {
    widest = std::max(widest, Vec3{model.At(0, c), model.At(1, c), model.At(2, c)}.Length());
  }
  const engine::Vec4 clip = viewProj_ * engine::Vec4{model.At(0, 3), model.At(1, 3), model.At(2, 3), 1};
  return RoundSegments(0.5f * widest * pixelsPerUnit_ / std::max(clip.w, 1e-3f), most);
}

const SceneRenderer::GpuMesh& SceneRenderer::Round(engine::MeshKind kind, int segments, float ratio) {
  const bool capsule = kind == engine::MeshKind::Capsule;
  const std::array<int, 3> key{static_cast<int>(kind), segments, capsule ? RatioKey(std::max(1.0f, ratio)) : 0};
  auto it = round_.find(key);
  if (it != round_.end()) return it->second;
  // Rings from top to bottom keep the full meshes' proportion to the segments round.
  MeshData data;
  if (capsule) data = BuildCapsule(static_cast<float>(key[2]) / 100, segments);
  else if (kind == engine::MeshKind::Bowl) data = BuildBowl(0.55f, std::max(4, segments * 4 / 7), segments);
  else data = BuildSphere(std::max(4, segments / 3 * 2), segments);  // even: a ring on the equator
  return round_.emplace(key, Upload(data)).first->second;
}

const SceneRenderer::GpuMesh& SceneRenderer::Ring(float widthOverDiameter) {
  const int key = RatioKey(std::clamp(widthOverDiameter, 0.01f, 0.5f));
  auto it = rings_.find(key);
  if (it == rings_.end()) it = rings_.emplace(key, Upload(BuildRing(static_cast<float>(key) / 100))).first;
  return it->second;
}

const SceneRenderer::TwoToneGpu& SceneRenderer::SizedMesh(engine::MeshKind kind, Vec3 extent) {
  // Centimetres are finer than a pixel of the phone screen, and keep the cache small.
  const std::array<int, 4> key{static_cast<int>(kind), static_cast<int>(std::lround(extent.x * 100)),
                               static_cast<int>(std::lround(extent.y * 100)), static_cast<int>(std::lround(extent.z * 100))};
  auto it = sized_.find(key);
  if (it == sized_.end()) {
    const Vec3 rounded{static_cast<float>(key[1]) / 100, static_cast<float>(key[2]) / 100, static_cast<float>(key[3]) / 100};
    const TwoToneMesh built = kind == engine::MeshKind::Spikes ? BuildSpikes(rounded) : BuildBoards(rounded);
    it = sized_.emplace(key, TwoToneGpu{Upload(built.main), Upload(built.trim)}).first;
  }
  return it->second;
}

void SceneRenderer::Submit(const DrawItem& item) {
  DrawItem copy = item;
  const Vec3 centre = item.model.MultiplyPoint3x4(Vec3::Zero());
  copy.depth = -view_.MultiplyPoint3x4(centre).z;
  const bool seeThrough = item.shading == Shading::Glass || item.shading == Shading::Liquid ||
                          item.shading == Shading::RadialFill || item.color.a < 0.999f;
  (seeThrough ? blended_ : opaque_).push_back(copy);
}

void SceneRenderer::Draw(engine::Scene& scene) {
  stats_ = {};
  dynamicUsed_ = 0;
  engine::Camera* camera = engine::Camera::Main(scene);
  if (!camera) return;
  Prepare();
  view_ = camera->ViewMatrix();
  const Mat4 projection = camera->ProjectionMatrix();
  viewProj_ = projection * view_;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  pixelsPerUnit_ = 0.5f * static_cast<float>(viewport[3]) * projection.At(1, 1);
  eye_ = camera->GetNode().Position();
  cameraRight_ = camera->GetNode().Right();
  const Vec3 towardViewer = -camera->GetNode().Forward();

  CollectRenderData(scene, towardViewer);
  CollectRopes(scene, towardViewer);
  if (showColliders_) CollectColliders(scene);
  Flush();
}

void SceneRenderer::CollectColliders(engine::Scene& scene) {
  for (engine::Collider* c : scene.FindComponents<engine::Collider>()) {
    if (!c->IsEnabled()) continue;
    const engine::Node& node = c->GetNode();
    const Color color = c->IsTrigger() ? Color{0.2f, 1, 0.3f, 0.25f} : Color{1, 0.6f, 0.1f, 0.3f};
    const Mat4 at = NodeMatrix(node) * Mat4::Translate(c->Center());
    if (auto* box = dynamic_cast<engine::BoxCollider*>(c)) {
      Submit({&box_, at * Mat4::Scale(box->Size()), color, Shading::Lit});
    } else if (auto* sphere = dynamic_cast<engine::SphereCollider*>(c)) {
      const Mat4 model = at * Mat4::Scale(Vec3::One() * (2 * sphere->Radius()));
      Submit({&Round(engine::MeshKind::Sphere, Segments(model, kSphereSegments)), model, color, Shading::Lit});
    } else if (auto* capsule = dynamic_cast<engine::CapsuleCollider*>(c)) {
      const float d = 2 * capsule->Radius();
      const Mat4 model = at * Mat4::Scale(Vec3::One() * d);
      Submit({&Round(engine::MeshKind::Capsule, Segments(model, kCapsuleSegments), capsule->Height() / d), model, color,
              Shading::Lit});
    }
  }
}

void SceneRenderer::CollectRopes(engine::Scene& scene, Vec3 towardViewer) {
  static const Color kStandard{0.95f, 0.93f, 0.88f, 1};
  for (engine::Rope* rope : scene.FindComponents<engine::Rope>()) {
    const std::vector<Vec3> points = rope->Points();
    if (points.size() < 2) continue;
    if (dynamicUsed_ == dynamic_.size()) dynamic_.push_back(Upload({}));
    GpuMesh& mesh = dynamic_[dynamicUsed_++];
    Color color = rope->GetColor("_Color").value_or(kStandard);
    // A torn rope (an end let go) keeps the colour of the stretch that tore it. It is drawn only as
    // red as it is still stretched, so it snaps back to its own colour as it recoils and hangs
    // slack, and its loose end frays to a thin tip.
    const bool startLoose = !rope->IsPinned(engine::RopeEnd::Start);
    const bool loose = startLoose || !rope->IsPinned(engine::RopeEnd::End);
    std::vector<Vec3> curve = SmoothChain(points);
    if (loose) {
      const float rest = rope->RestLength();
      const float stretch = rest > 0 ? std::clamp((rope->CurrentLength() / rest - 1) / 0.15f, 0.0f, 1.0f) : 0;
      color = Color::Lerp(kStandard, color, stretch);
      color.a = rope->GetColor("_Color").value_or(kStandard).a;
      if (!startLoose) std::reverse(curve.begin(), curve.end());
    }
    UploadDynamic(mesh, BuildRibbon(curve, 0.045f, towardViewer, loose ? 8 : 0));
    Submit({&mesh, Mat4::Identity(), color, Shading::Unlit});
    ++stats_.ropes;
  }
}

namespace {

// How a plunger looks in each animator state: a handle on a wall lies with its cup flat against the
// wall (turned a quarter about x), a held one wobbles a little in the finger, and the short "Stick"
// state squashes it as it hits. States and parameters are the scene's; the look is the renderer's.
Mat4 AnimatorPose(const engine::Node& node) {
  const auto* animator = node.GetComponent<engine::Animator>();
  if (!animator || !animator->IsActiveAndEnabled()) return Mat4::Identity();
  static const int kOnWall = engine::Animator::ParameterId("OnWall");
  static const int kIsHolding = engine::Animator::ParameterId("IsHolding");
  float turn = animator->GetBool(kOnWall) ? 90.0f : 0.0f;
  if (animator->GetBool(kIsHolding)) turn += 12.0f * std::sin(animator->StateTime() * 18.0f);
  float squash = 1;
  const std::string& state = animator->CurrentState();
  if (state.find("Stick") != std::string::npos) {
    const float t = std::clamp(animator->StateTime() / 0.25f, 0.0f, 1.0f);
    squash = 1 - 0.4f * std::sin(t * std::numbers::pi_v<float>);
  }
  return Mat4::Rotate(engine::Quat::Euler(turn, 0, 0)) * Mat4::Scale({1 + (1 - squash) * 0.5f, squash, 1 + (1 - squash) * 0.5f});
}

}  // namespace

void SceneRenderer::CollectRenderData(engine::Scene& scene, Vec3) {
  const auto* world = scene.FindSystem<engine::RenderWorld>();
  if (!world) return;
  static const int kColor = engine::PropertyId("_Color");
  static const int kArc = engine::PropertyId("_Arc2");
  for (const engine::MeshRenderer* r : world->Renderers()) {
    if (!r->IsVisible()) continue;
    const engine::Material* material = r->EffectiveMaterial();
    const Shading shading = material ? ShadingOf(material->shader) : Shading::Lit;
    const Vec3 size = r->size;
    if (r->mesh == engine::MeshKind::Spikes || r->mesh == engine::MeshKind::Boards) {
      const engine::Node& node = r->GetNode();
      const Vec3 lossy = node.LossyScale();
      const Vec3 extent = Vec3::Scale(size, {std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z)});
      const TwoToneGpu& sized = SizedMesh(r->mesh, extent);
      const Mat4 model = Mat4::TRS(node.Position(), node.Rotation(), Vec3::One()) * Mat4::Translate(Vec3::Scale(r->center, lossy));
      const Color c = r->ResolvedColor(kColor);
      // The trim is the same hue in shadow: a spike block's core, a crate's backing and battens.
      Submit({&sized.trim, model, {c.r * 0.38f, c.g * 0.34f, c.b * 0.34f, c.a}, shading});
      Submit({&sized.main, model, c, shading});
      continue;
    }
    const GpuMesh* mesh = &box_;
    Vec3 scale = size;
    switch (r->mesh) {
      case engine::MeshKind::Box: break;
      case engine::MeshKind::Sphere:
      case engine::MeshKind::Capsule:
      case engine::MeshKind::Bowl: mesh = nullptr, scale = Vec3::One() * size.x; break;  // chosen by size below
      case engine::MeshKind::Cylinder: mesh = &cylinder_, scale = {size.x, size.y, size.x}; break;
      case engine::MeshKind::Quad: mesh = &quad_, scale = {size.x, size.y, 1}; break;
      case engine::MeshKind::Ring: mesh = &Ring(size.x > 0 ? size.y / size.x : 0.1f), scale = Vec3::One() * size.x; break;
      case engine::MeshKind::Fish: mesh = &fish_, scale = Vec3::One() * size.x; break;
      case engine::MeshKind::Cone: mesh = &cone_, scale = {size.x, size.y, size.x}; break;
      case engine::MeshKind::Spikes:
      case engine::MeshKind::Boards: break;  // drawn above
    }
    const Mat4 model = NodeMatrix(r->GetNode()) * AnimatorPose(r->GetNode()) * Mat4::Translate(r->center) * Mat4::Scale(scale);
    if (!mesh) {
      const int most = r->mesh == engine::MeshKind::Sphere  ? kSphereSegments
                       : r->mesh == engine::MeshKind::Bowl ? kBowlSegments
                                                            : kCapsuleSegments;
      mesh = &Round(r->mesh, Segments(model, most), size.x > 0 ? size.y / size.x : 1);
    }
    DrawItem item{mesh, model, r->ResolvedColor(kColor), shading};
    if (shading == Shading::RadialFill) item.param = r->ResolvedFloat(kArc, 360);
    Submit(item);
  }
  for (const engine::LiquidVolume* liquid : world->Liquids()) {
    if (!liquid->IsActiveAndEnabled() || liquid->Level() <= 0) continue;
    const engine::Node& node = liquid->GetNode();
    const Vec3 s = node.LossyScale();
    // Just inside the vessel's wall, so the glass reads as a shell around the water.
    const float diameter = liquid->diameter * std::max({s.x, s.y, s.z}) * 0.94f;
    const Vec3 centre = node.Position();
    const Mat4 model = Mat4::TRS(centre, node.Rotation(), Vec3::One() * diameter);
    DrawItem item{&Round(engine::MeshKind::Sphere, Segments(model, kSphereSegments)), model, liquid->color, Shading::Liquid};
    // The surface stays level in the world: from the bottom (empty) to the vessel's opening (full).
    item.param = centre.y + diameter / 2 * (-1 + 1.55f * liquid->Level());
    Submit(item);
  }
}

std::vector<Sprite> SceneRenderer::Sprites(engine::Scene& scene, engine::Vec2 size) const {
  std::vector<Sprite> out;
  const auto* world = scene.FindSystem<engine::RenderWorld>();
  if (!world) return out;
  struct Deep {
    Sprite sprite;
    float depth;
  };
  std::vector<Deep> all;
  auto add = [&](Vec3 p, float diameter, Color color, bool square, float turn) {
    const engine::Vec4 c = viewProj_ * engine::Vec4{p.x, p.y, p.z, 1};
    if (c.w <= 0.001f) return;
    const engine::Vec4 e = viewProj_ * engine::Vec4{p.x + cameraRight_.x * diameter / 2, p.y + cameraRight_.y * diameter / 2,
                                                    p.z + cameraRight_.z * diameter / 2, 1};
    const engine::Vec2 at{(c.x / c.w * 0.5f + 0.5f) * size.x, (c.y / c.w * 0.5f + 0.5f) * size.y};
    const engine::Vec2 edge{(e.x / e.w * 0.5f + 0.5f) * size.x, (e.y / e.w * 0.5f + 0.5f) * size.y};
    all.push_back({{at, std::max(1.0f, engine::Vec2::Distance(at, edge)), color, square, turn}, c.w});
  };
  for (const engine::ParticleEmitter* emitter : world->Emitters()) {
    if (!emitter->GetNode().IsActiveInHierarchy()) continue;
    const bool square = emitter->def.gravityScale > 0 && emitter->def.spread >= 60;
    for (const engine::Particle& p : emitter->Particles()) {
      const float life = p.lifetime > 0 ? std::clamp(1 - p.age / p.lifetime, 0.0f, 1.0f) : 0;
      Color c = p.color;
      c.a *= std::min(1.0f, life * 2.5f);
      add(p.position, p.size, c, square, p.age * 540 + p.position.x * 97);
    }
  }
  for (const engine::DropSpawner* spawner : world->Spawners()) {
    for (const engine::Drop& d : spawner->Drops()) {
      Color c = spawner->color;
      if (d.lifetime > 0) c.a *= std::clamp(2 * (1 - d.age / d.lifetime), 0.0f, 1.0f);
      add(d.position, 2 * d.radius, c, false, 0);
    }
  }
  std::sort(all.begin(), all.end(), [](const Deep& a, const Deep& b) { return a.depth > b.depth; });
  out.reserve(all.size());
  for (const Deep& d : all) out.push_back(d.sprite);
  return out;
}

void SceneRenderer::Flush() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The world is left-handed, so its triangles reach the screen with mixed winding: draw both sides.
  glDisable(GL_CULL_FACE);
  const ShadedProgram* bound = nullptr;
  auto draw = [&](const DrawItem& item) {
    const ShadedProgram& p = programs_[static_cast<size_t>(item.shading)];
    if (&p != bound) {
      bound = &p;
      p.program->Use();
      // Every program keeps its own uniforms: the camera's go in when it is first bound in a frame.
      glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, viewProj_.m.data());
      glUniform3f(p.uEye, eye_.x, eye_.y, eye_.z);
    }
    const Mat4 normal = item.model.Inverse().Transposed();
    glUniformMatrix4fv(p.uModel, 1, GL_FALSE, item.model.m.data());
    glUniformMatrix4fv(p.uNormal, 1, GL_FALSE, normal.m.data());
    glUniform4f(p.uColor, item.color.r, item.color.g, item.color.b, item.color.a);
    glUniform1f(p.uParam, item.param);
    glBindVertexArray(item.mesh->vao);
    glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  };
  // Opaque surfaces by program, nearest first within one, so the depth test spares hidden pixels.
  std::stable_sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.shading != b.shading ? a.shading < b.shading : a.depth < b.depth;
  });
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (const DrawItem& item : opaque_) draw(item);
  // See-through surfaces last, farthest first, testing depth but not writing it.
  std::sort(blended_.begin(), blended_.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const DrawItem& item : blended_) draw(item);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  stats_.meshes = static_cast<int>(opaque_.size() + blended_.size());
  opaque_.clear();
  blended_.clear();
}

}  // namespace desktop
