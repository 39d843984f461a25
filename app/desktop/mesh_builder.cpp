/*
 * Generates triangle meshes in code: round solids, flat shapes, and the composite models built
 * from them. Most round shapes are a profile handed to `Revolve`, with `AddDisc` closing flat
 * ends, while `Append` places scaled and turned copies of a part inside a larger mesh. The basic
 * solids are about one unit across and centred on the origin, so a caller sizes them by scaling.
 * Flat shapes have normals along -z, the side that `BuildBoards` treats as the front. The
 * functions share no state; each builder returns a new mesh by value.
 */
#include "app/desktop/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace desktop {
namespace {

using engine::Vec3;
constexpr float kPi = std::numbers::pi_v<float>;

// Splits the quad along its a-c diagonal, so the corners must be given in order around the edge;
// both triangles keep that order's winding.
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
  // One column more than there are segments: the last repeats the first column's place, closing
  // the surface without indices that wrap round. With 8 segments each profile point gives 9
  // vertices.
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
      // With the profile running from top to bottom, this order is counter-clockwise seen from
      // outside; a profile given upwards would turn the surface inside out.
      AddQuad(m, a, a + 1, b + 1, b);
    }
  }
  return m;
}

// The disc has its own vertices rather than sharing the side's rim, so its flat normal is not
// blended with the side's and the edge stays sharp.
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

// Appends `part` moved by `offset` and turned so that its +y axis becomes `up` (a unit vector in
// the x-y plane), scaled by `scale` in its own frame first.
void Append(MeshData& m, const MeshData& part, Vec3 scale, Vec3 up, Vec3 offset) {
  // A quarter turn clockwise from `up`: +y gives +x, and +x gives -y. This keeps the turn a pure
  // rotation about z, without mirroring the part.
  const Vec3 right{up.y, -up.x, 0};
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (const MeshVertex& v : part.vertices) {
    const Vec3 p = Vec3::Scale(v.position, scale);
    // Normals scale by the inverse, or they would tilt off a surface stretched unevenly. No
    // component of `scale` may therefore be zero.
    const Vec3 n = Vec3::Scale(v.normal, {1 / scale.x, 1 / scale.y, 1 / scale.z});
    m.vertices.push_back({right * p.x + up * p.y + Vec3{0, 0, p.z} + offset,
                          (right * n.x + up * n.y + Vec3{0, 0, n.z}).Normalized()});
  }
  // The part's indices count from its own first vertex, so they are shifted by what `m` held
  // before.
  for (uint32_t i : part.indices) m.indices.push_back(base + i);
}

void AppendBox(MeshData& m, Vec3 size, Vec3 offset) { Append(m, BuildBox(), size, {0, 1, 0}, offset); }

}  // namespace

int RoundSegments(float pixelRadius, int most) {
  // n straight sides stray from a circle of radius r by r (1 - cos(pi / n)). Steps of 4 keep a
  // shape that grows or shrinks from switching mesh every frame.
  if (pixelRadius <= 0.5f) return std::min(8, most);
  // Solves r (1 - cos(pi / n)) = 0.5 for n, a stray of half a pixel at most. Radius 10 gives n of
  // about 9.9, rounded up to 12 sides; radius 100 gives about 31.4, so 32. Tiny radii have
  // returned above, since `acos` has no answer for arguments below -1.
  const float n = kPi / std::acos(1 - 0.5f / pixelRadius);
  // The lower bound is the smaller of 8 and `most`, as `clamp` needs its bounds in order even when
  // `most` is below 8.
  return std::clamp(4 * static_cast<int>(std::ceil(n / 4)), std::min(8, most), most);
}

MeshData BuildBox() {
  MeshData m;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // Two axes across the face.
    const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    // u, v and n are at right angles, with u x v pointing along n, so the corners below run
    // counter-clockwise seen from outside on all six faces. Each face has its own four vertices,
    // which keeps the edges hard.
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
    // Runs from the top pole to the bottom one. The profile point on a unit sphere is also its
    // normal, so the position is just half of it.
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
    const float nr = std::sin(phi), ny = std::cos(phi);
    profile.push_back({0.5f * nr, 0.5f * ny, nr, ny});
  }
  return Revolve(profile, segments);
}

MeshData BuildCapsule(float height, int segments) {
  const float radius = 0.5f;
  // `height` is the whole length, caps included, at a diameter of 1: height 2 puts the cap centres
  // at y = 0.5 and -0.5. Anything up to 1 gives a plain sphere.
  const float half = std::max(0.0f, height / 2 - radius);
  std::vector<ProfilePoint> profile;
  const int capRings = std::max(2, segments * 2 / 5);
  for (int r = 0; r <= capRings; ++r) {
    const float phi = 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
    profile.push_back({radius * std::sin(phi), half + radius * std::cos(phi), std::sin(phi), std::cos(phi)});
  }
  // This cap begins with a second ring at the equator, where the upper one ended; the quads
  // `Revolve` makes between those two rings are the straight side.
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
  // A width of 0.5 or more brings the inner edge to the centre and fills the ring into a disc.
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
    // Outer vertices are even and inner ones odd. Each segment takes six indices in order, so the
    // first 6 k of them draw k segments of the arc: with 40 segments, 60 indices make a quarter
    // turn.
    AddQuad(m, a, a + 2, a + 3, a + 1);
  }
  return m;
}

MeshData BuildBowl(float openingHeight, int rings, int segments) {
  std::vector<ProfilePoint> profile;
  // `openingHeight` is the rim's height as a fraction of the radius: 0 leaves the lower half of
  // the sphere, 0.5 puts the rim at y = 0.25, and 1 closes it into a full sphere.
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
    // The squashed body is 0.75 long, so this shift puts its nose at x = 0.5 and its back end at
    // -0.25, leaving room for the tail to reach -0.5.
    v.position.x += 0.125f;
    v.normal = Vec3::Scale(v.normal, {1 / 0.75f, 1 / 0.45f, 1 / 0.25f}).Normalized();
  }
  // The tail: a flat fan behind the body, seen from both sides.
  const auto base = static_cast<uint32_t>(body.vertices.size());
  const Vec3 n{0, 0, -1};
  // The fan starts at x = -0.2, inside the body, so no gap shows at the joint; the third point
  // lies ahead of the two tips and notches the tail.
  body.vertices.push_back({{-0.2f, 0, 0}, n});
  body.vertices.push_back({{-0.5f, 0.22f, 0}, n});
  body.vertices.push_back({{-0.42f, 0, 0}, n});
  body.vertices.push_back({{-0.5f, -0.22f, 0}, n});
  body.indices.insert(body.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  // A fin on the back, swept towards the tail, so the outline reads as a fish from afar.
  const auto fin = static_cast<uint32_t>(body.vertices.size());
  // The first and third corners lie just under the body's outline, so the fin grows out of the
  // back; only the middle one stands clear of it.
  body.vertices.push_back({{0.3f, 0.18f, 0}, n});
  body.vertices.push_back({{-0.02f, 0.3f, 0}, n});
  body.vertices.push_back({{-0.08f, 0.14f, 0}, n});
  body.indices.insert(body.indices.end(), {fin, fin + 1, fin + 2});
  return body;
}

MeshData BuildCone(int segments) {
  // The slanted side: its normal leans out by the cone's half-angle (base 1, height 1).
  const float ny = 0.5f, nr = 1.0f;
  // The apex is a whole ring of vertices at one point, each with its own normal, so the shading
  // still turns smoothly around the tip.
  MeshData m = Revolve({{0.0f, 0.5f, nr, ny}, {0.5f, -0.5f, nr, ny}}, segments);
  AddDisc(m, -0.5f, 0.5f, -1, segments);
  return m;
}

TwoToneMesh BuildSpikes(Vec3 extent) {
  TwoToneMesh out;
  const float w = std::max(extent.x, 0.01f), h = std::max(extent.y, 0.01f), d = std::max(extent.z, 0.01f);
  // Cones about a third of the block's short side long, at most 0.3, spaced about a cone apart.
  const float length = std::clamp(0.34f * std::min(w, h), 0.06f, 0.3f);
  const Vec3 core{w - 2 * length, h - 2 * length, d * 0.8f};
  // A block thinner than two cone lengths makes `core` negative, so the box gets a floor of 0.02.
  // The cones below still use the raw value: with h = 0.1, length is 0.06 and core.y is -0.02, and
  // the tips end at -0.01 + 0.06 = 0.05, exactly h / 2.
  AppendBox(out.trim, {std::max(core.x, 0.02f), std::max(core.y, 0.02f), core.z}, {});
  const MeshData cone = BuildCone(10);
  struct Side {
    Vec3 up;
    float along, across;  // the side's length and the core's half size across it
    Vec3 alongAxis;
  };
  const Side sides[4] = {{{0, 1, 0}, core.x, core.y / 2, {1, 0, 0}},
                         {{0, -1, 0}, core.x, core.y / 2, {1, 0, 0}},
                         {{1, 0, 0}, core.y, core.x / 2, {0, 1, 0}},
                         {{-1, 0, 0}, core.y, core.x / 2, {0, 1, 0}}};
  for (const Side& side : sides) {
    // For a 2 x 1 block the length is 0.3 and the top side 1.4 long: 1.4 / 0.27 rounds to 5 cones,
    // each 0.28 wide, centred from -0.56 to 0.56.
    const int count = std::max(1, static_cast<int>(std::lround(side.along / (length * 0.9f))));
    const float base = std::max(side.along, length * 0.6f) / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
      const float t = (static_cast<float>(i) + 0.5f) * base - base * static_cast<float>(count) / 2;
      // The cone mesh is centred on its middle, so half its length beyond the core's face rests
      // its base on that face.
      const Vec3 at = side.up * (side.across + length / 2) + side.alongAxis * t;
      Append(out.main, cone, {base * 0.95f, length, std::min(base, d) * 0.95f}, side.up, at);
    }
  }
  return out;
}

TwoToneMesh BuildBoards(Vec3 extent) {
  TwoToneMesh out;
  const float w = std::max(extent.x, 0.01f), h = std::max(extent.y, 0.01f), d = std::max(extent.z, 0.01f);
  // Planks about 0.4 high with a small gap between them, whatever the crate's height.
  const int planks = std::max(1, static_cast<int>(std::lround(h / 0.4f)));
  const float pitch = h / static_cast<float>(planks);
  const float gap = std::min(0.05f, pitch * 0.15f);
  for (int i = 0; i < planks; ++i) {
    // Every other plank sticks out a little, so neighbours catch the light apart.
    const float y = -h / 2 + pitch * (static_cast<float>(i) + 0.5f);
    const float front = (i % 2 == 0) ? 0 : 0.02f;
    // Taking `front` off the depth and moving the centre by half of it leaves the back faces
    // level; only the -z face of odd planks draws in.
    AppendBox(out.main, {w, pitch - gap, d * 0.9f - front}, {0, y, front / 2});
  }
  // A shallower box behind the planks, at full height, so the gaps show the trim rather than a
  // view through the crate.
  AppendBox(out.trim, {w * 0.9f, h, d * 0.7f}, {});
  // Two battens across the planks' front, nailed at every plank.
  const float batten = std::clamp(w * 0.14f, 0.05f, 0.14f);
  for (float side : {-1.0f, 1.0f}) {
    // Each batten reaches 0.005 into the front of the foremost planks, so the two surfaces never
    // share a plane and flicker.
    AppendBox(out.trim, {batten, h * 0.98f, 0.05f}, {side * (w / 2 - batten * 1.4f), 0, -d * 0.45f - 0.02f});
  }
  return out;
}

std::vector<Vec3> SmoothChain(const std::vector<Vec3>& points, int perSegment) {
  if (points.size() < 3 || perSegment < 1) return points;
  std::vector<Vec3> out;
  out.reserve((points.size() - 1) * static_cast<size_t>(perSegment) + 1);
  const size_t n = points.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    // The curve is a uniform Catmull-Rom spline, which needs a neighbour on either side of each
    // segment; at the chain's ends the end point stands in for the missing one.
    const Vec3 p0 = points[i == 0 ? 0 : i - 1], p1 = points[i], p2 = points[i + 1];
    const Vec3 p3 = points[std::min(i + 2, n - 1)];
    // Stops short of t = 1, because that point is the next segment's t = 0 and would appear twice;
    // the chain's last point is added after the loops. Four points at 5 per segment give 16, and
    // each input point stays on the curve.
    for (int s = 0; s < perSegment; ++s) {
      const float t = static_cast<float>(s) / static_cast<float>(perSegment);
      const float t2 = t * t, t3 = t2 * t;
      out.push_back((p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5f);
    }
  }
  out.push_back(points.back());
  return out;
}

MeshData BuildRibbon(const std::vector<Vec3>& points, float halfWidth, Vec3 towardViewer, int taperPoints) {
  MeshData m;
  if (points.size() < 2) return m;
  // Stored as the normal exactly as passed, so it should be of unit length.
  const Vec3 facing = towardViewer;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3 prev = points[i == 0 ? 0 : i - 1];
    const Vec3 next = points[std::min(i + 1, points.size() - 1)];
    // Widen across the strip as the viewer sees it.
    const Vec3 along = Vec3::ProjectOnPlane(next - prev, facing);
    Vec3 side = Vec3::Cross(facing, along).Normalized();
    // There is no direction across when the neighbours coincide or the strip runs straight at the
    // viewer; the x axis then keeps the ribbon from pinching to nothing.
    if (side == Vec3::Zero()) side = {1, 0, 0};
    float half = halfWidth;
    if (static_cast<int>(i) < taperPoints) {
      // Widens from a third at the first point: with `taperPoints` 4 the factors are 1/3, 1/2, 2/3
      // and 5/6, then full width. With 0 the branch is not entered, so nothing divides by zero.
      half *= 1.0f / 3 + 2.0f / 3 * static_cast<float>(i) / static_cast<float>(taperPoints);
    }
    m.vertices.push_back({points[i] + side * half, facing});
    m.vertices.push_back({points[i] - side * half, facing});
  }
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const auto a = static_cast<uint32_t>(2 * i);
    AddQuad(m, a, a + 1, a + 3, a + 2);
  }
  return m;
}

}  // namespace desktop
