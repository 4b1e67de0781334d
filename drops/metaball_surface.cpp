#include "drops/metaball_surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/math/quaternion.h"
#include "drops/marching_cubes_tables.h"

namespace mossvale {
namespace {

// Corner c of a cube sits at (i, j, k) + kCornerOffset[c] in cube units.
constexpr int kCornerOffset[8][3] = {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1},
                                     {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Face neighbours, in the order they are visited.
enum Neighbour { kPlusX = 1, kMinusX = 2, kPlusY = 4, kMinusY = 8, kPlusZ = 16, kMinusZ = 32 };
constexpr int kNeighbourStep[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The two cubes that share edge e with this one.
constexpr int kEdgeNeighbours[12] = {
    kMinusZ | kPlusY, kPlusX | kPlusY,  kPlusZ | kPlusY,  kMinusX | kPlusY,
    kMinusZ | kMinusY, kPlusX | kMinusY, kPlusZ | kMinusY, kMinusX | kMinusY,
    kMinusX | kMinusZ, kMinusZ | kPlusX, kPlusX | kPlusZ, kPlusZ | kMinusX};

// A field value at a ball's very centre would be infinite; this floor on the
// squared distance keeps it huge but finite, so interpolation stays defined.
constexpr float kMinDistanceSq = 1e-12f;
// Below this stretch length the stretch has no direction: the ball is a sphere.
constexpr float kMinStretch = 1e-6f;

float axis(const Vec3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
float& axis(Vec3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

MetaballBox make_box(const Vec3& min, const Vec3& max) {
  MetaballBox box{min, max};
  if (box_is_empty(box)) return MetaballBox{};
  return box;
}

}  // namespace

bool box_is_empty(const MetaballBox& a) {
  for (int k = 0; k < 3; ++k)
    if (!(axis(a.max, k) - axis(a.min, k) >= kEmptyBoxExtent)) return true;
  return false;
}

void box_difference(const MetaballBox& a, const MetaballBox& b, std::vector<MetaballBox>& out) {
  MetaballBox in;
  for (int k = 0; k < 3; ++k) {
    axis(in.min, k) = std::max(axis(a.min, k), axis(b.min, k));
    axis(in.max, k) = std::min(axis(a.max, k), axis(b.max, k));
  }
  if (box_is_empty(in)) {
    if (!box_is_empty(a)) out.push_back(a);
    return;
  }
  // Slabs below and above the intersection along x, then (within its x range)
  // along y, then (within its x and y ranges) along z.
  Vec3 lo = a.min;
  Vec3 hi = a.max;
  for (int k = 0; k < 3; ++k) {
    Vec3 below_max = hi;
    axis(below_max, k) = axis(in.min, k);
    Vec3 above_min = lo;
    axis(above_min, k) = axis(in.max, k);
    const MetaballBox below = make_box(lo, below_max);
    const MetaballBox above = make_box(above_min, hi);
    if (!box_is_empty(below)) out.push_back(below);
    if (!box_is_empty(above)) out.push_back(above);
    axis(lo, k) = axis(in.min, k);
    axis(hi, k) = axis(in.max, k);
  }
}

MetaballSurface::MetaballSurface(const Vec3& grid_extent, int nx, int ny, int nz)
    : grid_extent_(grid_extent) {
  counts_[0] = std::max(nx, 1);
  counts_[1] = std::max(ny, 1);
  counts_[2] = std::max(nz, 1);
  cube_size_ = Vec3(grid_extent.x / static_cast<float>(counts_[0]), grid_extent.y / static_cast<float>(counts_[1]),
                    grid_extent.z / static_cast<float>(counts_[2]));
  balls_.reserve(kReservedBalls);
  field_cache_.reserve(kReservedCorners);
  visited_.reserve(kReservedCorners);
  boxes_.reserve(kReservedBoxes);
  pieces_.reserve(kReservedBoxes);
  cut_.reserve(kReservedBoxes);
  stack_.reserve(6 * kReservedCorners);
}

void MetaballSurface::clear_balls() { balls_.clear(); }

void MetaballSurface::add_ball(const Vec3& centre, float radius, const Vec3& stretch) {
  MetaballBall ball;
  ball.centre = centre;
  ball.radius = radius;
  const float length = vec_length(stretch);
  if (length >= kMinStretch && std::isfinite(length)) {
    const Vec3 up(0.0f, 1.0f, 0.0f);
    const Quaternion turn = quaternion_rotation_axis(vec_cross(stretch, up), angle_between_directions(stretch, up));
    const Vec3 scaling(1.0f / length, length, 1.0f / length);
    const Matrix4 stretch_transform = matrix_transformation(&centre, &turn, &scaling, nullptr, nullptr, nullptr);
    ball.field_matrix = matrix_inverse(stretch_transform);
  }
  balls_.push_back(ball);
}

float MetaballSurface::field_value(const Vec3& p) const {
  float sum = 0.0f;
  for (const MetaballBall& b : balls_) {
    const Vec3 d = transform_point(p, b.field_matrix) - b.centre;
    sum += b.radius * b.radius / std::max(vec_length_sq(d), kMinDistanceSq);
  }
  return sum;
}

MetaballBox MetaballSurface::ball_box(std::size_t index) const {
  const MetaballBall& ball = balls_[index];
  float s = ball.radius;
  for (std::size_t j = 0; j < balls_.size(); ++j) {
    if (j == index) continue;
    const float reach = 2.0f * balls_[j].radius;
    const float d = vec_distance(ball.centre, balls_[j].centre);
    if (d <= reach && reach > 0.0f) {
      const float f = 1.0f - d / reach;
      s += f * f * balls_[j].radius;
    }
  }
  s *= 3.0f;
  const Matrix4& m = ball.field_matrix;
  const float scale = std::max({m(0, 0), m(1, 1), m(2, 2)});
  MetaballBox box;
  for (int k = 0; k < 3; ++k) {
    const float cube = axis(cube_size_, k);
    const float half = s * scale;
    const float extent = half - std::fmod(half, cube) + cube;
    float lo = axis(ball.centre, k) - extent / 2.0f;
    float hi = lo + extent;
    // Move the box onto the grid shared by all boxes.
    const float f = std::fmod(lo, cube);
    const float step = f >= 0.0f ? cube : -cube;
    const float shift = std::fabs(step) / 2.0f < std::fabs(f) ? step - f : -f;
    lo += shift;
    hi += shift;
    axis(box.min, k) = lo;
    axis(box.max, k) = hi;
  }
  return box;
}

void MetaballSurface::build_disjoint_boxes() {
  boxes_.clear();
  if (balls_.empty()) return;
  const MetaballBox last = ball_box(balls_.size() - 1);
  if (!box_is_empty(last)) boxes_.push_back(last);
  for (std::size_t i = 0; i + 1 < balls_.size(); ++i) {
    pieces_.clear();
    const MetaballBox own = ball_box(i);
    if (!box_is_empty(own)) pieces_.push_back(own);
    const std::size_t kept = boxes_.size();
    for (std::size_t b = 0; b < kept && !pieces_.empty(); ++b) {
      cut_.clear();
      for (const MetaballBox& piece : pieces_) box_difference(piece, boxes_[b], cut_);
      pieces_.swap(cut_);
    }
    boxes_.insert(boxes_.end(), pieces_.begin(), pieces_.end());
  }
}

void MetaballSurface::polygonize(std::vector<SurfaceVertex>& out) {
  out.clear();
  output_ = &out;
  surface_cube_count_ = 0;
  largest_cache_ = 0;
  build_disjoint_boxes();
  for (const MetaballBox& box : boxes_) polygonize_box(box);
  output_ = nullptr;
}

void MetaballSurface::polygonize_box(const MetaballBox& box) {
  current_box_ = box;
  for (int k = 0; k < 3; ++k) {
    const float n = snap_to_step((axis(box.max, k) - axis(box.min, k)) / axis(cube_size_, k), 1.0f);
    if (!(n > 0.0f && n <= static_cast<float>(kMaxCubesPerAxis))) return;  // also NaN
    counts_[k] = static_cast<int>(n);
  }
  const int nx = counts_[0], ny = counts_[1], nz = counts_[2];
  // The box's lowest corner as a point of the grid all boxes share, so that a
  // corner on a face two boxes share is the same point, bit for bit, in both
  // and the surface meets itself there without a crack.
  for (int k = 0; k < 3; ++k) {
    const float n = snap_to_step(axis(box.min, k) / axis(cube_size_, k), 1.0f);
    if (!(std::fabs(n) <= kMaxGridCoordinate)) return;  // also NaN
    grid_origin_[k] = static_cast<int>(n);
  }
  corner_slab_ = (nx + 1) * (ny + 1);
  const std::size_t corners = static_cast<std::size_t>(nz + 1) * static_cast<std::size_t>(corner_slab_);
  largest_cache_ = std::max(largest_cache_, corners);
  field_cache_.assign(corners, -1.0f);
  visited_.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz), 0);

  for (int k = 0; k < nz; ++k) visit_from(nx / 2, ny / 2, k);
  for (int i = 0; i < nx; ++i) visit_from(i, ny / 2, nz / 2);
  for (int j = 0; j < ny; ++j) visit_from(nx / 2, j, nz / 2);
}

// Flood fill from one seed cube over the cubes the surface crosses. Cubes are
// popped in the order the recursive form would first enter them from the
// seed's side (+x, -x, +y, -y, +z, -z); the set visited is the same either way.
void MetaballSurface::visit_from(int i, int j, int k) {
  stack_.clear();
  stack_.push_back(i);
  stack_.push_back(j);
  stack_.push_back(k);
  while (!stack_.empty()) {
    const int ck = stack_.back();
    stack_.pop_back();
    const int cj = stack_.back();
    stack_.pop_back();
    const int ci = stack_.back();
    stack_.pop_back();
    if (process_cube(ci, cj, ck)) ++surface_cube_count_;
  }
}

float MetaballSurface::corner_value(int cache_index, const Vec3& position) {
  float& cached = field_cache_[static_cast<std::size_t>(cache_index)];
  if (cached < 0.0f) cached = field_value(position);
  return cached;
}

bool MetaballSurface::process_cube(int i, int j, int k) {
  const int nx = counts_[0], ny = counts_[1], nz = counts_[2];
  if (i < 0 || j < 0 || k < 0 || i >= nx || j >= ny || k >= nz) return false;
  std::uint8_t& seen = visited_[static_cast<std::size_t>(i + nx * (j + ny * k))];
  if (seen) return false;
  seen = 1;

  Vec3 corner[8];
  float value[8];
  int corner_index[8];
  int cube_index = 0;
  for (int c = 0; c < 8; ++c) {
    const int ci = i + kCornerOffset[c][0], cj = j + kCornerOffset[c][1], ck = k + kCornerOffset[c][2];
    corner[c] = Vec3(static_cast<float>(grid_origin_[0] + ci) * cube_size_.x,
                     static_cast<float>(grid_origin_[1] + cj) * cube_size_.y,
                     static_cast<float>(grid_origin_[2] + ck) * cube_size_.z);
    corner_index[c] = ck * corner_slab_ + cj * (nx + 1) + ci;
    value[c] = corner_value(corner_index[c], corner[c]);
    if (value[c] < level_) cube_index |= 1 << c;
  }
  const std::uint16_t edges = marching_cubes::edge_table[static_cast<std::size_t>(cube_index)];
  if (edges == 0) return false;

  Vec3 edge_point[12];
  int marked = 0;
  for (int e = 0; e < 12; ++e) {
    if (!(edges & (1 << e))) continue;
    // Interpolated from the corner nearer the box origin, so the cubes that
    // share this edge compute exactly the same point.
    int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
    if (corner_index[a] > corner_index[b]) std::swap(a, b);
    const float fa = value[a], fb = value[b];
    edge_point[e] = corner[a] + (corner[b] - corner[a]) * ((level_ - fa) / (fb - fa));
    marked |= kEdgeNeighbours[e];
  }

  // Triangles, each emitted in reverse table order; normals from the balls
  // near the triangle.
  const std::int8_t* row = &marching_cubes::triangle_table[static_cast<std::size_t>(cube_index) * 16];
  for (int t = 0; t < 16 && row[t] >= 0; t += 3) {
    SurfaceVertex v[3];
    v[0].position = edge_point[row[t + 2]];
    v[1].position = edge_point[row[t + 1]];
    v[2].position = edge_point[row[t]];
    Vec3 sum[3];
    for (const MetaballBall& ball : balls_) {
      if (vec_distance(v[0].position, ball.centre) > 6.0f * ball.radius) continue;
      for (int n = 0; n < 3; ++n) {
        const Vec3 d = v[n].position - ball.centre;
        const float len = vec_length(d);
        if (len > 0.0f) sum[n] += d * (ball.radius / len);
      }
    }
    for (int n = 0; n < 3; ++n) {
      v[n].normal = vec_normalized(sum[n]);
      output_->push_back(v[n]);
    }
  }

  // Marked neighbours, pushed so that +x comes off the stack first.
  for (int n = 5; n >= 0; --n) {
    if (!(marked & (1 << n))) continue;
    stack_.push_back(i + kNeighbourStep[n][0]);
    stack_.push_back(j + kNeighbourStep[n][1]);
    stack_.push_back(k + kNeighbourStep[n][2]);
  }
  return true;
}

}  // namespace mossvale
