#pragma once
// MetaballSurface: turns a few ellipsoidal field sources (balls) into one
// smooth triangle surface with per-vertex normals, the level 1.0 of the summed
// field r^2 / d^2, extracted by marching cubes on a regular grid.
//
// Only the space near the balls is sampled: every ball gets a grid-aligned box
// (all boxes share one grid), the boxes are made disjoint so no cube is
// polygonised twice, and inside each box a flood fill that starts from three
// lines through the box's middle visits exactly the cubes the surface passes
// through. A surface piece that none of the three lines reaches is not made.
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
  static constexpr std::size_t kReservedCorners = 1000;
  static constexpr std::size_t kReservedBoxes = 100;
  // A box wider than this many cubes on any axis, or lying farther than
  // kMaxGridCoordinate cubes from the origin, is left out: no drop is that
  // large or that far away, and sampling it would take unbounded memory.
  static constexpr int kMaxCubesPerAxis = 128;
  static constexpr float kMaxGridCoordinate = 1.0e6f;

  // Cube size = extent / counts per axis; counts below 1 count as 1.
  MetaballSurface(const Vec3& grid_extent, int nx, int ny, int nz);

  void clear_balls();
  // A ball stretched by |stretch| along stretch and by 1 / |stretch| across it,
  // about its centre; stretch (0, 1, 0) is a plain sphere. A stretch vector of
  // (nearly) zero length also gives a sphere.
  void add_ball(const Vec3& centre, float radius, const Vec3& stretch);
  // Empties `out` and fills it with the surface triangles (three vertices each).
  void polygonize(std::vector<SurfaceVertex>& out);

  // The summed field at p.
  float field_value(const Vec3& p) const;

  const std::vector<MetaballBall>& balls() const { return balls_; }
  const std::vector<MetaballBox>& boxes() const { return boxes_; }
  const Vec3& cube_size() const { return cube_size_; }
  int surface_cube_count() const { return surface_cube_count_; }
  // Largest number of field-cache entries one box needed in the last build.
  std::size_t largest_cache() const { return largest_cache_; }
  // The grid-aligned sampling box of ball i before the boxes are made disjoint.
  MetaballBox ball_box(std::size_t i) const;

 private:
  void build_disjoint_boxes();
  void polygonize_box(const MetaballBox& box);
  void visit_from(int i, int j, int k);
  // Emits the cube's triangles and pushes its marked neighbours; false when the
  // surface does not cross the cube.
  bool process_cube(int i, int j, int k);
  float corner_value(int cache_index, const Vec3& position);

  int surface_cube_count_ = 0;
  Vec3 grid_extent_;
  Vec3 cube_size_;
  int counts_[3] = {3, 3, 3};
  std::vector<MetaballBall> balls_;
  int corner_slab_ = 0;
  std::vector<float> field_cache_;
  std::vector<std::uint8_t> visited_;
  float level_ = 1.0f;
  std::vector<SurfaceVertex>* output_ = nullptr;
  std::vector<MetaballBox> boxes_;
  MetaballBox current_box_;
  int grid_origin_[3] = {0, 0, 0};  // current box's lowest corner in whole cubes
  // Scratch of the box cutting and the flood fill.
  std::vector<MetaballBox> pieces_;
  std::vector<MetaballBox> cut_;
  std::vector<std::int32_t> stack_;
  std::size_t largest_cache_ = 0;
};

}  // namespace mossvale
