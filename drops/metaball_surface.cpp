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

// The corner of edge e nearer the grid's origin: every cube sharing the edge
// interpolates from it, so all compute exactly the same point.
constexpr int edge_low_corner(int e) {
  const int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
  const int sa = kCornerOffset[a][0] + kCornerOffset[a][1] + kCornerOffset[a][2];
  const int sb = kCornerOffset[b][0] + kCornerOffset[b][1] + kCornerOffset[b][2];
  return sa <= sb ? a : b;
}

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
// A surface point is kept this share of a cube edge away from the edge's
// corners: a corner whose value lies a rounding error from the level (or a
// ball centre's huge value at the other end) would otherwise put the points of
// several edges exactly on the corner, and the triangles round it would meet
// in a pinch whose edges belong to four triangles instead of two.
constexpr float kEdgeMargin = 1.0f / 1024.0f;
// Balls whose reach lies within this many times their summed bounds of each
// other widen each other's boxes (their fields add up to a bulge).
constexpr float kMergeReach = 2.0f;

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
  grids_.reserve(kReservedBoxes);
  pieces_.reserve(kReservedBoxes);
  cut_.reserve(kReservedBoxes);
  stack_.reserve(6 * kReservedCorners);
}

void MetaballSurface::clear_balls() { balls_.clear(); }

// The stretch transform scales by L along the stretch vector E and by 1 / L
// across it, about the centre: the turn takes y onto E, so that the kit's
// scaling-rotation sandwich (turn back, scale along y, turn) scales along E
// itself. (Turning E onto y instead would scale along E mirrored across y:
// the same at 0 and 90 degrees from y, but at 45 degrees a ball meant to be
// flattened to 0.65 of its radius along E would reach 1.18 of it.)
void MetaballSurface::add_ball(const Vec3& centre, float radius, const Vec3& stretch) {
  MetaballBall ball;
  ball.centre = centre;
  ball.radius = radius;
  ball.stretch = stretch;
  ball.reach = Vec3(radius, radius, radius);
  ball.bound = radius;
  const float length = vec_length(stretch);
  if (length >= kMinStretch && std::isfinite(length)) {
    const Vec3 up(0.0f, 1.0f, 0.0f);
    const Vec3 axis_of_turn = vec_cross(up, stretch);
    Quaternion turn;  // identity: E along +y or -y, where the scaling is the same
    if (vec_length(axis_of_turn) > kMinStretch * length)
      turn = quaternion_rotation_axis(axis_of_turn, angle_between_directions(up, stretch));
    const Vec3 scaling(1.0f / length, length, 1.0f / length);
    const Matrix4 stretch_transform = matrix_transformation(&centre, &turn, &scaling, nullptr, nullptr, nullptr);
    ball.field_matrix = matrix_inverse(stretch_transform);
    // The sphere of the radius taken through the stretch (points are rows):
    // along axis k it reaches r times the length of the matrix's column k.
    for (int k = 0; k < 3; ++k) {
      const float c0 = stretch_transform(0, k), c1 = stretch_transform(1, k), c2 = stretch_transform(2, k);
      axis(ball.reach, k) = radius * std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
    }
    ball.bound = radius * std::max(length, 1.0f / length);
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

// The ball's own reach widened for the balls near it: where k balls of bound
// b_i sit on top of each other their fields add up to a sphere of radius
// sqrt(sum b_i^2), so each near ball j widens ball i's reach by the factor
// sqrt(1 + sum (b_j / b_i)^2), plus one cube all round, rounded out to the
// shared grid. A ball's surface merged with its neighbours stays inside;
// should it not, the flood fill adds the cubes it reaches beyond.
MetaballBox MetaballSurface::ball_box(std::size_t index) const {
  const MetaballBall& ball = balls_[index];
  float widen = 1.0f;
  for (std::size_t j = 0; j < balls_.size(); ++j) {
    if (j == index || !(ball.bound > 0.0f)) continue;
    const MetaballBall& other = balls_[j];
    if (vec_distance(ball.centre, other.centre) <= kMergeReach * (ball.bound + other.bound)) {
      const float f = other.bound / ball.bound;
      widen += f * f;
    }
  }
  widen = std::sqrt(widen);
  MetaballBox box;
  for (int k = 0; k < 3; ++k) {
    const float cube = axis(cube_size_, k);
    const float half = axis(ball.reach, k) * widen + cube;
    axis(box.min, k) = std::floor((axis(ball.centre, k) - half) / cube) * cube;
    axis(box.max, k) = std::ceil((axis(ball.centre, k) + half) / cube) * cube;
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
  added_cubes_ = 0;
  last_grid_ = -1;
  build_disjoint_boxes();
  grids_.clear();
  field_cache_.clear();
  visited_.clear();
  std::size_t kept = 0;
  for (const MetaballBox& box : boxes_)
    if (add_grid(box)) boxes_[kept++] = box;
  boxes_.resize(kept);

  // Seeds: three lines through the middle of every box, then a line from each
  // ball's centre out along +x to the edge of the boxes.
  for (std::size_t g = 0; g < kept; ++g) {
    const BoxGrid grid = grids_[g];
    const int nx = grid.counts[0], ny = grid.counts[1], nz = grid.counts[2];
    const int ox = grid.origin[0], oy = grid.origin[1], oz = grid.origin[2];
    for (int k = 0; k < nz; ++k) visit_from(ox + nx / 2, oy + ny / 2, oz + k);
    for (int i = 0; i < nx; ++i) visit_from(ox + i, oy + ny / 2, oz + nz / 2);
    for (int j = 0; j < ny; ++j) visit_from(ox + nx / 2, oy + j, oz + nz / 2);
  }
  for (const MetaballBall& ball : balls_) {
    int c[3];
    bool on_grid = true;
    for (int k = 0; k < 3; ++k) {
      const float n = std::floor(axis(ball.centre, k) / axis(cube_size_, k));
      on_grid = on_grid && std::fabs(n) <= kMaxGridCoordinate;  // also NaN
      c[k] = on_grid ? static_cast<int>(n) : 0;
    }
    if (!on_grid) continue;
    for (int i = c[0]; i < c[0] + kMaxCubesPerAxis && find_grid(i, c[1], c[2]) >= 0; ++i) visit_from(i, c[1], c[2]);
  }
  output_ = nullptr;
}

bool MetaballSurface::add_grid(const MetaballBox& box) {
  BoxGrid grid;
  for (int k = 0; k < 3; ++k) {
    const float n = snap_to_step((axis(box.max, k) - axis(box.min, k)) / axis(cube_size_, k), 1.0f);
    if (!(n > 0.0f && n <= static_cast<float>(kMaxCubesPerAxis))) return false;  // also NaN
    grid.counts[k] = static_cast<int>(n);
    // The box's lowest corner as a point of the grid all boxes share, so that a
    // corner on a face two boxes share is the same point, bit for bit, in both
    // and the surface meets itself there without a crack.
    const float o = snap_to_step(axis(box.min, k) / axis(cube_size_, k), 1.0f);
    if (!(std::fabs(o) <= kMaxGridCoordinate)) return false;  // also NaN
    grid.origin[k] = static_cast<int>(o);
  }
  const auto nx = static_cast<std::size_t>(grid.counts[0]), ny = static_cast<std::size_t>(grid.counts[1]),
             nz = static_cast<std::size_t>(grid.counts[2]);
  grid.corner_offset = field_cache_.size();
  grid.cube_offset = visited_.size();
  field_cache_.resize(field_cache_.size() + (nx + 1) * (ny + 1) * (nz + 1), -1.0f);
  visited_.resize(visited_.size() + nx * ny * nz, 0);
  grids_.push_back(grid);
  return true;
}

int MetaballSurface::find_grid(int i, int j, int k) {
  const auto holds = [&](const BoxGrid& g) {
    return i >= g.origin[0] && i < g.origin[0] + g.counts[0] && j >= g.origin[1] && j < g.origin[1] + g.counts[1] &&
           k >= g.origin[2] && k < g.origin[2] + g.counts[2];
  };
  if (last_grid_ >= 0 && holds(grids_[static_cast<std::size_t>(last_grid_)])) return last_grid_;
  for (std::size_t g = 0; g < grids_.size(); ++g)
    if (holds(grids_[g])) return last_grid_ = static_cast<int>(g);
  return -1;
}

// Flood fill from one seed cube over the cubes the surface crosses, across
// the boxes. A cube the surface reaches outside every box becomes a box of
// its own (up to kMaxAddedCubes a build). Cubes are popped in the order the
// recursive form would first enter them from the seed's side (+x, -x, +y, -y,
// +z, -z); the set visited is the same either way.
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
    int grid = find_grid(ci, cj, ck);
    if (grid < 0) {
      if (added_cubes_ >= kMaxAddedCubes) continue;
      const Vec3 lo(static_cast<float>(ci) * cube_size_.x, static_cast<float>(cj) * cube_size_.y,
                    static_cast<float>(ck) * cube_size_.z);
      const MetaballBox cube{lo, lo + cube_size_};
      if (!add_grid(cube)) continue;
      boxes_.push_back(cube);
      ++added_cubes_;
      grid = static_cast<int>(grids_.size() - 1);
    }
    if (process_cube(grid, ci, cj, ck)) ++surface_cube_count_;
  }
}

bool MetaballSurface::process_cube(int grid_index, int gi, int gj, int gk) {
  const BoxGrid& grid = grids_[static_cast<std::size_t>(grid_index)];
  const int nx = grid.counts[0], ny = grid.counts[1];
  const int i = gi - grid.origin[0], j = gj - grid.origin[1], k = gk - grid.origin[2];
  std::uint8_t& seen = visited_[grid.cube_offset + static_cast<std::size_t>(i + nx * (j + ny * k))];
  if (seen) return false;
  seen = 1;

  const int slab = (nx + 1) * (ny + 1);
  Vec3 corner[8];
  float value[8];
  int cube_index = 0;
  for (int c = 0; c < 8; ++c) {
    const int ci = i + kCornerOffset[c][0], cj = j + kCornerOffset[c][1], ck = k + kCornerOffset[c][2];
    corner[c] = Vec3(static_cast<float>(grid.origin[0] + ci) * cube_size_.x,
                     static_cast<float>(grid.origin[1] + cj) * cube_size_.y,
                     static_cast<float>(grid.origin[2] + ck) * cube_size_.z);
    float& cached = field_cache_[grid.corner_offset + static_cast<std::size_t>(ck * slab + cj * (nx + 1) + ci)];
    if (cached < 0.0f) cached = field_value(corner[c]);
    value[c] = cached;
    if (value[c] < level_) cube_index |= 1 << c;
  }
  const std::uint16_t edges = marching_cubes::edge_table[static_cast<std::size_t>(cube_index)];
  if (edges == 0) return false;

  Vec3 edge_point[12];
  int marked = 0;
  for (int e = 0; e < 12; ++e) {
    if (!(edges & (1 << e))) continue;
    const int a = edge_low_corner(e);
    const int b = a == kEdgeCorners[e][0] ? kEdgeCorners[e][1] : kEdgeCorners[e][0];
    const float fa = value[a], fb = value[b];
    const float t = std::clamp((level_ - fa) / (fb - fa), kEdgeMargin, 1.0f - kEdgeMargin);
    edge_point[e] = corner[a] + (corner[b] - corner[a]) * t;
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
    stack_.push_back(gi + kNeighbourStep[n][0]);
    stack_.push_back(gj + kNeighbourStep[n][1]);
    stack_.push_back(gk + kNeighbourStep[n][2]);
  }
  return true;
}

}  // namespace mossvale
