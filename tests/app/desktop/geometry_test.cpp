#include <gtest/gtest.h>

#include <cmath>

#include "app/desktop/mesh_builder.h"
#include "app/desktop/viewport.h"

namespace desktop {
namespace {

using engine::Vec2;
using engine::Vec3;

struct Bounds {
  Vec3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

Bounds BoundsOf(const MeshData& m) {
  Bounds b;
  for (const MeshVertex& v : m.vertices) {
    b.min = Vec3::Min(b.min, v.position);
    b.max = Vec3::Max(b.max, v.position);
  }
  return b;
}

TEST(MeshBuilder, EveryPrimitiveHasTheSizeOfItsKindUnitNormalsAndValidTriangles) {
  struct Case {
    const char* name;
    MeshData mesh;
    Vec3 min, max;
  } cases[] = {
      {"box", BuildBox(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"sphere", BuildSphere(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"capsule 3 long", BuildCapsule(3), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
      {"capsule shorter than wide is a sphere", BuildCapsule(0.4f), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      // The coarse meshes of shapes small on screen keep the size of the full ones.
      {"sphere of 8 segments", BuildSphere(6, 8), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"capsule of 8 segments", BuildCapsule(3, 8), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
      {"bowl of 8 segments", BuildBowl(0.5f, 4, 8), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.25f, 0.5f}},
      {"cylinder", BuildCylinder(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"quad", BuildQuad(), {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
      {"ring", BuildRing(0.1f), {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
      {"bowl open at the top", BuildBowl(0.5f), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.25f, 0.5f}},
      {"cone", BuildCone(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"fish 1 long, its back fin above the body", BuildFish(), {-0.5f, -0.225f, -0.125f}, {0.5f, 0.3f, 0.125f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.mesh.indices.empty());
    EXPECT_EQ(c.mesh.indices.size() % 3, 0u);
    for (uint32_t i : c.mesh.indices) ASSERT_LT(i, c.mesh.vertices.size());
    for (const MeshVertex& v : c.mesh.vertices) ASSERT_NEAR(v.normal.Length(), 1, 1e-4);
    const Bounds b = BoundsOf(c.mesh);
    for (int axis = 0; axis < 3; ++axis) {
      // Round shapes touch their bounds only at the vertices of their rings.
      EXPECT_NEAR(b.min[axis], c.min[axis], 0.02) << "axis " << axis;
      EXPECT_NEAR(b.max[axis], c.max[axis], 0.02) << "axis " << axis;
    }
  }
}

TEST(MeshBuilder, RoundShapesGetTheFewestSegmentsThatKeepTheirOutlineWithinHalfAPixel) {
  constexpr float kPi = 3.14159265f;
  EXPECT_EQ(RoundSegments(0, 24), 8);
  EXPECT_EQ(RoundSegments(0.3f, 24), 8);
  EXPECT_EQ(RoundSegments(5000, 24), 24) << "never finer than the full mesh";
  EXPECT_EQ(RoundSegments(3, 6), 6) << "nor than a full mesh coarser than the least";
  int last = 0;
  for (float r = 1; r <= 400; r *= 1.1f) {
    SCOPED_TRACE(r);
    const int n = RoundSegments(r, 64);
    EXPECT_EQ(n % 4, 0);
    EXPECT_GE(n, last) << "a larger shape never gets fewer";
    if (n < 64) {
      EXPECT_LE(r * (1 - std::cos(kPi / static_cast<float>(n))), 0.5f) << n << " segments";
    }
    if (n > 8) {
      EXPECT_GT(r * (1 - std::cos(kPi / static_cast<float>(n - 4))), 0.5f) << "4 fewer would do";
    }
    last = n;
  }
}

TEST(MeshBuilder, RingWidthLeavesTheHoleAndStartsAtTheTop) {
  const MeshData ring = BuildRing(0.1f, 16);
  float inner = 1;
  for (const MeshVertex& v : ring.vertices) inner = std::min(inner, v.position.XY().Length());
  EXPECT_NEAR(inner, 0.4f, 1e-5);
  EXPECT_NEAR(ring.vertices[0].position.x, 0, 1e-6);
  EXPECT_NEAR(ring.vertices[0].position.y, 0.5f, 1e-6);
}

TEST(MeshBuilder, RibbonIsAsWideAsAskedAcrossTheViewAndEmptyBelowTwoPoints) {
  const Vec3 towardViewer{0, 0, -1};
  const MeshData strip = BuildRibbon({{0, 0, 0}, {0, 1, 0}, {1, 2, 3}}, 0.05f, towardViewer);
  ASSERT_EQ(strip.vertices.size(), 6u);
  EXPECT_EQ(strip.indices.size(), 12u);
  for (size_t i = 0; i < 6; i += 2) {
    const Vec3 across = strip.vertices[i].position - strip.vertices[i + 1].position;
    EXPECT_NEAR(across.Length(), 0.1f, 1e-5);
    EXPECT_NEAR(Vec3::Dot(across, towardViewer), 0, 1e-5) << "the strip stays flat to the viewer";
  }
  // The first point's width lies across its segment (up): along x.
  EXPECT_NEAR(std::fabs(strip.vertices[0].position.x), 0.05f, 1e-5);
  EXPECT_TRUE(BuildRibbon({{0, 0, 0}}, 0.05f, towardViewer).vertices.empty());
  // A segment pointing straight at the viewer still gets a width.
  const MeshData head = BuildRibbon({{0, 0, 0}, {0, 0, -1}}, 0.05f, towardViewer);
  EXPECT_NEAR((head.vertices[0].position - head.vertices[1].position).Length(), 0.1f, 1e-5);
  // A frayed end narrows to a third over its first points and is full width after them.
  const MeshData frayed = BuildRibbon({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}, 0.05f, towardViewer, 2);
  auto width = [&](size_t point) {
    return (frayed.vertices[2 * point].position - frayed.vertices[2 * point + 1].position).Length();
  };
  EXPECT_NEAR(width(0), 0.1f / 3, 1e-5);
  EXPECT_GT(width(1), width(0));
  EXPECT_LT(width(1), 0.1f);
  EXPECT_NEAR(width(2), 0.1f, 1e-5);
  EXPECT_NEAR(width(3), 0.1f, 1e-5);
}

TEST(MeshBuilder, SpikesAndBoardsFillTheirBlockAtAnySizeWithoutStretchingTheirParts) {
  struct Case {
    const char* name;
    Vec3 extent;
    int minCones;  // spikes: cones on the four sides together
  } cases[] = {
      {"small block", {0.5f, 0.6f, 0.6f}, 4},
      {"long low bar on a floor", {2.4f, 0.8f, 0.6f}, 12},
      {"tall thin pillar", {0.9f, 6, 0.6f}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TwoToneMesh spikes = BuildSpikes(c.extent);
    const Bounds all = BoundsOf(spikes.main);
    // The cones reach the block's edges in x and y and no further.
    EXPECT_NEAR(all.max.x, c.extent.x / 2, 0.02);
    EXPECT_NEAR(all.min.y, -c.extent.y / 2, 0.02);
    EXPECT_LE(all.max.z, c.extent.z / 2 + 1e-4);
    const Bounds core = BoundsOf(spikes.trim);
    EXPECT_LT(core.max.x, c.extent.x / 2) << "the core sits inside the cones";
    // A cone is 17 + 18 vertices (side and base) at 10 segments: count the cones from that.
    const auto cones = static_cast<int>(spikes.main.vertices.size() / BuildCone(10).vertices.size());
    EXPECT_GE(cones, c.minCones);
    const TwoToneMesh boards = BuildBoards(c.extent);
    const Bounds planks = BoundsOf(boards.main);
    EXPECT_NEAR(planks.max.y - planks.min.y, c.extent.y, 0.06);
    EXPECT_NEAR(planks.max.x - planks.min.x, c.extent.x, 1e-4);
    // Planks are about 0.4 high whatever the height: a tall crate has more of them, not taller ones.
    const size_t boxes = boards.main.vertices.size() / BuildBox().vertices.size();
    const auto count = static_cast<float>(boxes);
    EXPECT_NEAR(c.extent.y / count, 0.4f, 0.15f);
  }
}

TEST(MeshBuilder, SmoothChainPassesThroughEveryLinkWithoutCorners) {
  // A chain that turns sharply: straight up, then off at 60 degrees.
  std::vector<Vec3> chain(9);
  for (size_t i = 0; i < chain.size(); ++i) {
    const float t = static_cast<float>(i);
    chain[i] = i <= 4 ? Vec3{0, t, 0} : Vec3{(t - 4) * 0.866f, 4 + (t - 4) * 0.5f, 0};
  }
  const std::vector<Vec3> smooth = SmoothChain(chain);
  ASSERT_EQ(smooth.size(), 8u * 6 + 1);
  for (size_t i = 0; i < chain.size(); ++i) {
    EXPECT_NEAR((smooth[i * 6] - chain[i]).Length(), 0, 1e-5) << "through link " << i;
  }
  // No two neighbouring pieces of the curve turn by much more than a third of the chain's corner.
  float sharpest = 0;
  for (size_t i = 1; i + 1 < smooth.size(); ++i) {
    const Vec3 a = (smooth[i] - smooth[i - 1]).Normalized(), b = (smooth[i + 1] - smooth[i]).Normalized();
    sharpest = std::max(sharpest, std::acos(std::clamp(Vec3::Dot(a, b), -1.0f, 1.0f)) * 57.2958f);
  }
  EXPECT_LT(sharpest, 21);
  // Too short a chain to smooth comes back as it is.
  const std::vector<Vec3> two{{0, 0, 0}, {1, 1, 0}};
  EXPECT_EQ(SmoothChain(two).size(), 2u);
}

TEST(PortraitViewport, FitsTheLargestNineBySixteenAreaCentred) {
  struct Case {
    int w, h;
    PixelRect expected;
  } cases[] = {
      {1080, 1920, {0, 0, 1080, 1920}},
      {540, 960, {0, 0, 540, 960}},
      {1280, 720, {437, 0, 405, 720}},   // a landscape window: bars left and right
      {1000, 1000, {218, 0, 563, 1000}},
      {540, 1400, {0, 220, 540, 960}},   // taller than a phone: bars above and below
      {1, 1, {0, 0, 1, 1}},
      {0, 500, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(PortraitViewport(c.w, c.h), c.expected);
  }
}

TEST(PortraitViewport, WindowPointsMapIntoTheGameScreenWithYUp) {
  const Vec2 window{1280, 720};
  const PixelRect v = PortraitViewport(1280, 720);  // x 437..842
  const Vec2 game{720, 1280};
  const auto centre = WindowToGame({640, 360}, window, v, game);
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, 360 + (640 - 437 - 202.5f) / 405 * 720, 0.01);
  EXPECT_NEAR(centre->y, 640, 0.01);
  // The window's top-left corner of the viewport is the game's top-left: y is flipped.
  const auto topLeft = WindowToGame({437, 0}, window, v, game);
  ASSERT_TRUE(topLeft);
  EXPECT_NEAR(topLeft->x, 0, 0.01);
  EXPECT_NEAR(topLeft->y, 1280, 0.01);
  // A point on a bar is no point of the game; clamped, it sits on the edge.
  EXPECT_FALSE(WindowToGame({100, 360}, window, v, game));
  const Vec2 clamped = WindowToGameClamped({100, 800}, window, v, game);
  EXPECT_NEAR(clamped.x, 0, 0.01);
  EXPECT_NEAR(clamped.y, 0, 0.01);
}

}  // namespace
}  // namespace desktop
