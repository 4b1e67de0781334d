#pragma once
// MetaballSurface: turns a few ellipsoidal field sources (balls) into one
// smooth triangle surface with per-vertex normals, the level 1.0 of the summed
// field r^2 / d^2, extracted by marching cubes on a regular grid.
//
// Only the space near the balls is sampled: every ball gets a grid-aligned box
// (all boxes share one grid) wide enough for the ball at any tilt and for the
// bulge where it merges with its neighbours, and the boxes are made disjoint
// so no cube is polygonised twice. One flood fill over the union of the boxes
// visits exactly the cubes the surface passes through: it crosses from box to
// box, and should the surface ever reach past the union it takes the cube
// beyond as a box of its own, so the surface is always closed. It starts from
// three lines through each box's middle and from a line out of every ball's
// centre (which is inside the surface), so every piece that holds a ball is
// found.
//
// Every buffer (balls, boxes, field cache, visited flags, fill stack) keeps
// its capacity between builds, so once warm a build allocates nothing.
#include <cstdint>
#include <vector>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

struct MetaballBall {
  Vec3 centre;
  float radius = 0.0f;
  Matrix4 field_matrix;  // takes a point into the ball's undistorted space
  Vec3 stretch{0.0f, 1.0f, 0.0f};  // as given to add_ball
  Vec3 reach;         // the ball's own surface reaches this far from the centre along x, y, z
  float bound = 0.0f; // and no farther than this in any direction
};

// An axis-aligned box; one thinner than 0.00001 on any axis is empty.
struct MetaballBox {
  Vec3 min;
  Vec3 max;
};

// One output vertex: position, unit normal, texture coordinates (0, 0);
// 32 bytes, the vertex format XYZ | NORMAL | TEX1.
struct SurfaceVertex {
  Vec3 position;
  Vec3 normal;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(SurfaceVertex) == 32, "surface vertices are 32 bytes");

inline constexpr std::uint32_t kSurfaceVertexFvf = 0x112;  // XYZ | NORMAL | TEX1

// The box of `a` is empty when thinner than this on any axis.
inline constexpr float kEmptyBoxExtent = 0.00001f;
bool box_is_empty(const MetaballBox& a);
// Appends to `out` the non-empty pieces of `a` outside `b` (up to six boxes
// around their intersection); `a` whole when they do not intersect.
void box_difference(const MetaballBox& a, const MetaballBox& b, std::vector<MetaballBox>& out);

class MetaballSurface {
 public:
  static constexpr std::size_t kReservedBalls = 20;
  static constexpr std::size_t kReservedCorners = 8000;
  static constexpr std::size_t kReservedBoxes = 100;
  // A box wider than this many cubes on any axis, or lying farther than
  // kMaxGridCoordinate cubes from the origin, is left out: no drop is that
  // large or that far away, and sampling it would take unbounded memory.
  static constexpr int kMaxCubesPerAxis = 128;
  static constexpr float kMaxGridCoordinate = 1.0e6f;
  // Cubes the surface reached outside every box that a build may add as boxes
  // of their own; past this a runaway surface (absurd balls) is left open.
  static constexpr int kMaxAddedCubes = 4096;

  // Cube size = extent / counts per axis; counts below 1 count as 1.
  MetaballSurface(const Vec3& grid_extent, int nx, int ny, int nz);

  void clear_balls();
  // A ball stretched by |stretch| along stretch and by 1 / |stretch| across it,
  // about its centre (so with |stretch| < 1 it is flattened along stretch);
  // stretch (0, 1, 0) is a plain sphere. A stretch vector of (nearly) zero
  // length also gives a sphere.
  void add_ball(const Vec3& centre, float radius, const Vec3& stretch);
  // Empties `out` and fills it with the surface triangles (three vertices each).
  void polygonize(std::vector<SurfaceVertex>& out);

  // The summed field at p.
  float field_value(const Vec3& p) const;

  const std::vector<MetaballBall>& balls() const { return balls_; }
  const std::vector<MetaballBox>& boxes() const { return boxes_; }
  const Vec3& cube_size() const { return cube_size_; }
  int surface_cube_count() const { return surface_cube_count_; }
  // Field-cache entries (grid corners of all boxes) the last build needed.
  std::size_t largest_cache() const { return field_cache_.size(); }
  // Cubes the last build added because the surface reached past every box
  // (0 when the boxes' margins were wide enough).
  int added_cubes() const { return added_cubes_; }
  // The grid-aligned sampling box of ball i before the boxes are made disjoint.
  MetaballBox ball_box(std::size_t i) const;

 private:
  // A box's place in the shared grid and in the concatenated cache and flags.
  struct BoxGrid {
    int origin[3] = {0, 0, 0};  // lowest corner in whole cubes
    int counts[3] = {0, 0, 0};  // cubes per axis
    std::size_t corner_offset = 0;
    std::size_t cube_offset = 0;
  };

  void build_disjoint_boxes();
  // Adds the grid of a box (false when the box is left out).
  bool add_grid(const MetaballBox& box);
  // The grid holding cube (i, j, k) of the shared grid, or -1.
  int find_grid(int i, int j, int k);
  void visit_from(int i, int j, int k);
  // Emits the cube's triangles and pushes its marked neighbours; false when the
  // surface does not cross the cube.
  bool process_cube(int grid, int i, int j, int k);

  int surface_cube_count_ = 0;
  Vec3 grid_extent_;
  Vec3 cube_size_;
  int counts_[3] = {3, 3, 3};
  std::vector<MetaballBall> balls_;
  std::vector<float> field_cache_;
  std::vector<std::uint8_t> visited_;
  float level_ = 1.0f;
  std::vector<SurfaceVertex>* output_ = nullptr;
  std::vector<MetaballBox> boxes_;
  std::vector<BoxGrid> grids_;
  int last_grid_ = -1;
  int added_cubes_ = 0;
  // Scratch of the box cutting and the flood fill.
  std::vector<MetaballBox> pieces_;
  std::vector<MetaballBox> cut_;
  std::vector<std::int32_t> stack_;
};

}  // namespace mossvale
