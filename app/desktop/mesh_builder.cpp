#include "app/desktop/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace desktop {
namespace {

using engine::Vec3;
constexpr float kPi = std::numbers::pi_v<float>;

void AddQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A surface of revolution about y from a profile of (radius, y, normal radius part, normal y part),
// top to bottom.
struct ProfilePoint {
  float radius, y, nr, ny;
};

MeshData Revolve(const std::vector<ProfilePoint>& profile, int segments) {
  MeshData m;
  const int columns = segments + 1;
  for (const ProfilePoint& p : profile) {
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float c = std::cos(a), sn = std::sin(a);
      m.vertices.push_back({{p.radius * c, p.y, p.radius * sn}, Vec3{p.nr * c, p.ny, p.nr * sn}.Normalized()});
    }
  }
  for (size_t r = 0; r + 1 < profile.size(); ++r) {
    for (int s = 0; s < segments; ++s) {
      const auto a = static_cast<uint32_t>(r * columns + s);
      const auto b = static_cast<uint32_t>((r + 1) * columns + s);
      AddQuad(m, a, a + 1, b + 1, b);
    }
  }
  return m;
}

void AddDisc(MeshData& m, float y, float radius, float ny, int segments) {
  const auto centre = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({{0, y, 0}, {0, ny, 0}});
  for (int s = 0; s <= segments; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0}});
  }
  for (int s = 0; s < segments; ++s) {
    m.indices.insert(m.indices.end(), {centre, centre + 1 + static_cast<uint32_t>(s), centre + 2 + static_cast<uint32_t>(s)});
  }
}

}  // namespace

MeshData BuildBox() {
  MeshData m;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // Two axes across the face.
    const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 v = Vec3::Cross(n, u);
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (const auto& [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      m.vertices.push_back({n * 0.5f + u * (0.5f * static_cast<float>(su)) + v * (0.5f * static_cast<float>(sv)), n});
    }
    AddQuad(m, base, base + 1, base + 2, base + 3);
  }
  return m;
}

MeshData BuildSphere(int rings, int segments) {
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
    const float nr = std::sin(phi), ny = std::cos(phi);
    profile.push_back({0.5f * nr, 0.5f * ny, nr, ny});
  }
  return Revolve(profile, segments);
}

MeshData BuildCapsule(float height, int segments) {
  const float radius = 0.5f;
  const float half = std::max(0.0f, height / 2 - radius);
  std::vector<ProfilePoint> profile;
  const int capRings = 8;
  for (int r = 0; r <= capRings; ++r) {
    const float phi = 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
    profile.push_back({radius * std::sin(phi), half + radius * std::cos(phi), std::sin(phi), std::cos(phi)});
  }
  for (int r = 0; r <= capRings; ++r) {
    const float phi = 0.5f * kPi + 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
    profile.push_back({radius * std::sin(phi), -half + radius * std::cos(phi), std::sin(phi), std::cos(phi)});
  }
  return Revolve(profile, segments);
}

MeshData BuildCylinder(int segments) {
  MeshData m = Revolve({{0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}}, segments);
  AddDisc(m, 0.5f, 0.5f, 1, segments);
  AddDisc(m, -0.5f, 0.5f, -1, segments);
  return m;
}

MeshData BuildQuad() {
  MeshData m;
  const Vec3 n{0, 0, -1};
  m.vertices = {{{-0.5f, -0.5f, 0}, n}, {{0.5f, -0.5f, 0}, n}, {{0.5f, 0.5f, 0}, n}, {{-0.5f, 0.5f, 0}, n}};
  AddQuad(m, 0, 1, 2, 3);
  return m;
}

MeshData BuildRing(float width, int segments) {
  MeshData m;
  const float outer = 0.5f;
  const float inner = std::clamp(outer - width, 0.0f, outer);
  const Vec3 n{0, 0, -1};
  for (int s = 0; s <= segments; ++s) {
    // Counter-clockwise from the top (12 o'clock), so that a partial arc fills from there.
    const float a = kPi / 2 + 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    const float c = std::cos(a), sn = std::sin(a);
    m.vertices.push_back({{outer * c, outer * sn, 0}, n});
    m.vertices.push_back({{inner * c, inner * sn, 0}, n});
  }
  for (int s = 0; s < segments; ++s) {
    const auto a = static_cast<uint32_t>(2 * s);
    AddQuad(m, a, a + 2, a + 3, a + 1);
  }
  return m;
}

MeshData BuildBowl(float openingHeight, int rings, int segments) {
  std::vector<ProfilePoint> profile;
  const float top = std::acos(std::clamp(openingHeight, -1.0f, 1.0f));
  for (int r = 0; r <= rings; ++r) {
    const float phi = top + (kPi - top) * static_cast<float>(r) / static_cast<float>(rings);
    const float nr = std::sin(phi), ny = std::cos(phi);
    profile.push_back({0.5f * nr, 0.5f * ny, nr, ny});
  }
  return Revolve(profile, segments);
}

MeshData BuildFish() {
  MeshData body = BuildSphere(10, 16);
  for (MeshVertex& v : body.vertices) {
    v.position = Vec3::Scale(v.position, {0.75f, 0.45f, 0.25f});
    v.position.x += 0.125f;
    v.normal = Vec3::Scale(v.normal, {1 / 0.75f, 1 / 0.45f, 1 / 0.25f}).Normalized();
  }
  // The tail: a flat fan behind the body, seen from both sides.
  const auto base = static_cast<uint32_t>(body.vertices.size());
  const Vec3 n{0, 0, -1};
  body.vertices.push_back({{-0.2f, 0, 0}, n});
  body.vertices.push_back({{-0.5f, 0.22f, 0}, n});
  body.vertices.push_back({{-0.42f, 0, 0}, n});
  body.vertices.push_back({{-0.5f, -0.22f, 0}, n});
  body.indices.insert(body.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  return body;
}

MeshData BuildRibbon(const std::vector<Vec3>& points, float halfWidth, Vec3 towardViewer) {
  MeshData m;
  if (points.size() < 2) return m;
  const Vec3 facing = towardViewer;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3 prev = points[i == 0 ? 0 : i - 1];
    const Vec3 next = points[std::min(i + 1, points.size() - 1)];
    // Widen across the strip as the viewer sees it.
    const Vec3 along = Vec3::ProjectOnPlane(next - prev, facing);
    Vec3 side = Vec3::Cross(facing, along).Normalized();
    if (side == Vec3::Zero()) side = {1, 0, 0};
    m.vertices.push_back({points[i] + side * halfWidth, facing});
    m.vertices.push_back({points[i] - side * halfWidth, facing});
  }
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const auto a = static_cast<uint32_t>(2 * i);
    AddQuad(m, a, a + 1, a + 3, a + 2);
  }
  return m;
}

}  // namespace desktop
