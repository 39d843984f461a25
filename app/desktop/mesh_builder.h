#pragma once
// Geometry of the primitive meshes the scene draws, built on the CPU once and uploaded. Every mesh
// is centred on the origin in its own frame; sizes follow the scene's mesh kinds (a box of edge 1,
// a sphere of diameter 1, ...), so a renderer scales them by the renderer's size and node scale.

#include <cstdint>
#include <vector>

#include "engine/math/vec.h"

namespace desktop {

struct MeshVertex {
  engine::Vec3 position;
  engine::Vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  ///< triangles
};

/// Segments round a circle `pixelRadius` pixels across on screen so that its straight sides stray
/// from the true curve by under half a pixel: a multiple of 4 from 8 up to `most` (the full mesh).
int RoundSegments(float pixelRadius, int most);

/// Edge 1, faces with their own normals.
MeshData BuildBox();
/// Diameter 1.
MeshData BuildSphere(int rings = 16, int segments = 24);
/// Diameter 1 and `height` end to end (at least the diameter), along y.
MeshData BuildCapsule(float height, int segments = 20);
/// Diameter 1, height 1, along y, closed at both ends.
MeshData BuildCylinder(int segments = 24);
/// 1 by 1 in x and y, facing -z (towards the camera).
MeshData BuildQuad();
/// A flat ring of outer diameter 1 and `width` (0..0.5) from its outer edge inwards, facing -z.
MeshData BuildRing(float width, int segments = 64);
/// An open bowl of diameter 1: a sphere whose top above y = `openingHeight` × radius is cut away.
MeshData BuildBowl(float openingHeight = 0.55f, int rings = 16, int segments = 28);
/// A small fish 1 long, facing +x: a flattened body and a tail fin.
MeshData BuildFish();

/// Base diameter 1 at y = -0.5, its point at y = +0.5, with a closed base.
MeshData BuildCone(int segments = 16);

/// A mesh in two colours: `main` in the renderer's colour, `trim` in a darker shade of it.
struct TwoToneMesh {
  MeshData main;
  MeshData trim;
};

/// A block of `extent` (world units, centred) whose four sides along x and y carry rows of sharp
/// cones pointing outwards (`main`) round a dark core (`trim`). The cones' length and spacing come
/// from the block's size, so a long bar and a small block both read as spikes of the same kind.
TwoToneMesh BuildSpikes(engine::Vec3 extent);
/// A block of `extent` (world units, centred) of horizontal planks with gaps (`main`) over a backing
/// and two upright battens (`trim`): a crate or a boarded barricade, however tall.
TwoToneMesh BuildBoards(engine::Vec3 extent);

/// A smooth curve through the chain `points` (a Catmull-Rom spline, which passes through every
/// point), sampled `perSegment` times between points: a rope's links drawn without corners.
std::vector<engine::Vec3> SmoothChain(const std::vector<engine::Vec3>& points, int perSegment = 6);

/// A thin flat strip along `points`, `halfWidth` to each side, turned to face `towardViewer` (a unit
/// vector). Two vertices per point; triangles in `indices`. Fewer than two points: empty. The first
/// `taperPoints` points narrow towards the first, a frayed end a third as wide.
MeshData BuildRibbon(const std::vector<engine::Vec3>& points, float halfWidth, engine::Vec3 towardViewer,
                     int taperPoints = 0);

}  // namespace desktop
