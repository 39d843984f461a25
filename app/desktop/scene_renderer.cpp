#include "app/desktop/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "app/desktop/gl_program.h"
#include "engine/camera/camera.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rope.h"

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

// One shader with a mode switch keeps the state changes of a frame few. Light comes from the upper
// left, in front of the scene (the world's z points away from the camera).
constexpr const char* kFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
uniform vec4 uColor;
uniform int uShading;
uniform float uParam;
uniform vec3 uEye;
out vec4 fragColor;
const vec3 kLight = vec3(-0.45, 0.75, -0.5);
void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  if (!gl_FrontFacing) n = -n;
  if (dot(n, v) < 0.0) n = -n;
  vec3 l = normalize(kLight);
  float diffuse = max(dot(n, l), 0.0);
  float spec = pow(max(dot(n, normalize(l + v)), 0.0), 40.0);
  if (uShading == 1) {
    fragColor = uColor;
  } else if (uShading == 2) {
    float rim = pow(1.0 - max(dot(n, v), 0.0), 2.0);
    vec3 tint = uColor.rgb * (0.55 + 0.45 * diffuse);
    fragColor = vec4(tint + vec3(0.9) * spec, clamp(uColor.a * 0.45 + rim * 0.55 + spec, 0.0, 1.0));
  } else if (uShading == 3) {
    float angle = degrees(atan(vLocal.x, vLocal.y));
    if (angle < 0.0) angle += 360.0;
    float shown = angle <= uParam ? 1.0 : 0.22;
    fragColor = vec4(uColor.rgb, uColor.a * shown);
  } else if (uShading == 4) {
    if (vWorld.y > uParam) discard;
    vec3 c = gl_FrontFacing ? uColor.rgb * (0.6 + 0.4 * diffuse) : uColor.rgb * 1.15;
    fragColor = vec4(c + vec3(0.5) * spec, uColor.a);
  } else {
    vec3 c = uColor.rgb * (0.42 + 0.58 * diffuse) + vec3(0.35) * spec;
    fragColor = vec4(c, uColor.a);
  }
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

SceneRenderer::SceneRenderer() : program_(std::make_unique<GlProgram>("scene", kVertex, kFragment)) {
  uModel_ = program_->Uniform("uModel");
  uViewProj_ = program_->Uniform("uViewProj");
  uNormal_ = program_->Uniform("uNormal");
  uColor_ = program_->Uniform("uColor");
  uShading_ = program_->Uniform("uShading");
  uParam_ = program_->Uniform("uParam");
  uEye_ = program_->Uniform("uEye");
  box_ = Upload(BuildBox());
  sphere_ = Upload(BuildSphere());
  cylinder_ = Upload(BuildCylinder());
  quad_ = Upload(BuildQuad());
  bowl_ = Upload(BuildBowl());
  fish_ = Upload(BuildFish());
}

SceneRenderer::~SceneRenderer() {
  for (GpuMesh* m : {&box_, &sphere_, &cylinder_, &quad_, &bowl_, &fish_}) Free(*m);
  for (auto& [key, m] : capsules_) Free(m);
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

const SceneRenderer::GpuMesh& SceneRenderer::Capsule(float heightOverDiameter) {
  const int key = RatioKey(std::max(1.0f, heightOverDiameter));
  auto it = capsules_.find(key);
  if (it == capsules_.end()) it = capsules_.emplace(key, Upload(BuildCapsule(static_cast<float>(key) / 100))).first;
  return it->second;
}

const SceneRenderer::GpuMesh& SceneRenderer::Ring(float widthOverDiameter) {
  const int key = RatioKey(std::clamp(widthOverDiameter, 0.01f, 0.5f));
  auto it = rings_.find(key);
  if (it == rings_.end()) it = rings_.emplace(key, Upload(BuildRing(static_cast<float>(key) / 100))).first;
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
  view_ = camera->ViewMatrix();
  viewProj_ = camera->ProjectionMatrix() * view_;
  eye_ = camera->GetNode().Position();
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
      Submit({&sphere_, at * Mat4::Scale(Vec3::One() * (2 * sphere->Radius())), color, Shading::Lit});
    } else if (auto* capsule = dynamic_cast<engine::CapsuleCollider*>(c)) {
      const float d = 2 * capsule->Radius();
      Submit({&Capsule(capsule->Height() / d), at * Mat4::Scale(Vec3::One() * d), color, Shading::Lit});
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
    UploadDynamic(mesh, BuildRibbon(points, 0.045f, towardViewer));
    const Color color = rope->GetColor("_Color").value_or(kStandard);
    Submit({&mesh, Mat4::Identity(), color, Shading::Unlit});
    ++stats_.ropes;
  }
}

void SceneRenderer::CollectRenderData(engine::Scene&, Vec3) {}

void SceneRenderer::Flush() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The world is left-handed, so its triangles reach the screen with mixed winding: draw both sides.
  glDisable(GL_CULL_FACE);
  program_->Use();
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, viewProj_.m.data());
  glUniform3f(uEye_, eye_.x, eye_.y, eye_.z);
  auto draw = [&](const DrawItem& item) {
    const Mat4 normal = item.model.Inverse().Transposed();
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, item.model.m.data());
    glUniformMatrix4fv(uNormal_, 1, GL_FALSE, normal.m.data());
    glUniform4f(uColor_, item.color.r, item.color.g, item.color.b, item.color.a);
    glUniform1i(uShading_, static_cast<int>(item.shading));
    glUniform1f(uParam_, item.param);
    glBindVertexArray(item.mesh->vao);
    glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  };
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
