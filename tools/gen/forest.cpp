// "forest.X": the mossy branch across the top of the picture, the forked twigs
// that hold the web, leaves and leafy sprigs, and the invisible helper meshes
// the scene reads: the web's anchor chain ("proto_frame"), the insects' walk
// and flight paths, the dew paths and the leaf net.
//
// Everything is laid out in world coordinates as the saver's camera sees them
// (eye near (-10, -138, -14) looking along +y, x to the right, z up). The
// program recentres the model on the mean of its vertices, so a counterweight
// mesh keeps that mean at the origin and model space stays world space.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/gen/forest.h"
#include "tools/gen/leaf_shape.h"
#include "tools/gen/media.h"
#include "tools/gen/noise.h"
#include "tools/gen/shapes.h"
#include "tools/gen/xfile.h"

namespace mossvale::gen {

namespace {

// Web space: the local space of "proto_frame", z up, the web across x and z.
// It is world space moved by kWebOrigin (no turn, no scale), so sizes, speeds
// and heights given in web units mean the same in the forest. The origin is
// chosen against the scene's fixed drop heights: web z = 150 (where drops
// come back) lies just above the picture and z = -100 (where fallen drops are
// taken away) far below it, and the four starting drops fall onto the dew
// paths laid along the branch.
const Vec3 kWebOrigin{-8, 15, -95};
Vec3 world_to_web(Vec3 p) { return p - kWebOrigin; }

// Helper meshes are textured with a fully transparent corner of the leaf
// picture: the alpha test removes every pixel, so they are never seen.
Material hidden_material() {
  Material m;
  m.texture = "Leaves.dds";
  return m;
}
Mesh hidden(Mesh mesh) {
  for (Vec2& uv : mesh.uvs) uv = {0.01f, 0.01f};
  mesh.materials = {hidden_material()};
  mesh.face_materials.assign(mesh.faces.size(), 0);
  return mesh;
}

// The scene's one light comes from the camera's side, so the undersides of
// the branches and twigs face away from it: lit by the sky and the forest
// floor as well (an emissive share of the bark's colour), they read as shaded
// bark instead of a black bar, and the lit side keeps about its brightness.
Material bark(const std::string& texture) {
  Material m;
  m.diffuse = {0.65f, 0.65f, 0.65f, 1.0f};
  m.emissive = {0.42f, 0.42f, 0.4f};
  m.specular = {0.05f, 0.05f, 0.05f};
  m.power = 8;
  m.texture = texture;
  return m;
}

// The trunk stands at the picture's edge, where the light from the camera's
// side only grazes it: lit by the sky as well (an emissive share of its
// bark's colour), it shows its bark and its roundness instead of a dark bar.
void dress_trunk(Frame& root) {
  for (Frame& child : root.children) {
    if (child.name != "tree_trunk") continue;
    for (Mesh& mesh : child.meshes)
      for (Material& m : mesh.materials) {
        m.diffuse = {0.85f, 0.85f, 0.85f, 1.0f};
        m.emissive = {0.4f, 0.4f, 0.38f};
      }
  }
}

// A limb: a generalised cylinder along a smooth curve, tapering from r0 to r1.
struct Limb {
  std::vector<Vec3> controls;
  float r0, r1;
  std::vector<Vec3> spine;
  std::vector<float> radius;
  std::vector<Vec3> tangent;

  Limb(std::vector<Vec3> c, float a, float b, int samples) : controls(std::move(c)), r0(a), r1(b) {
    spine = catmull_rom(controls, samples);
    float total = 0;
    std::vector<float> along(spine.size(), 0);
    for (size_t i = 1; i < spine.size(); ++i) along[i] = total += length(spine[i] - spine[i - 1]);
    for (size_t i = 0; i < spine.size(); ++i) {
      float t = along[i] / total;
      radius.push_back(r0 + (r1 - r0) * std::pow(t, 0.8f));
      Vec3 a2 = spine[i == 0 ? 0 : i - 1], b2 = spine[std::min(i + 1, spine.size() - 1)];
      tangent.push_back(normalize(b2 - a2));
    }
  }

  Mesh mesh(const std::string& texture, int sides, float u_repeat, float v_per_unit, Vec3 reference,
            uint32_t seed) const {
    std::vector<SpinePoint> sp;
    for (size_t i = 0; i < spine.size(); ++i) sp.push_back({spine[i], radius[i]});
    TubeOptions o;
    o.sides = sides;
    o.u_repeat = u_repeat;
    o.v_per_unit = v_per_unit;
    o.cap_start = true;
    o.cap_end = true;
    o.reference = reference;
    // Bark ridges and knobbly moss: the radius varies a little around and along.
    o.radius_scale = [seed](float angle, float along) {
      float ridge = 0.05f * std::sin(angle * 7 + along * 0.15f);
      float lump = (value_noise(angle * 1.3f, along * 0.12f, seed) - 0.5f) * 0.22f;
      return 1.0f + ridge + lump;
    };
    Mesh m = make_tube(sp, o);
    m.materials = {bark(texture)};
    m.face_materials.assign(m.faces.size(), 0);
    return m;
  }

  // Index of the spine sample nearest to x (for limbs running across).
  size_t nearest_x(float x) const {
    size_t best = 0;
    for (size_t i = 0; i < spine.size(); ++i)
      if (std::fabs(spine[i].x - x) < std::fabs(spine[best].x - x)) best = i;
    return best;
  }

  // A point on the surface at spine sample i, in the direction that makes the
  // given angle from `zero` (projected across the limb), lifted by lift.
  Vec3 surface(size_t i, Vec3 zero, float angle, float lift) const {
    return surface_of(spine[i], tangent[i], radius[i], zero, angle, lift);
  }

  // The same between samples, for limbs running along +x: the spine is
  // interpolated at x. With zero = up, angle 0 is the top, pi/2 the front
  // (towards the camera, -y), pi the underside and -pi/2 the back.
  Vec3 surface_at_x(float x, Vec3 zero, float angle, float lift) const {
    Section s = section_at_x(x);
    return surface_of(s.centre, s.tangent, s.radius, zero, angle, lift);
  }

  // The angle from the top towards the front (negative: towards the back) at
  // which the surface at x lies at depth y.
  float angle_at_depth(float x, float y, float lift) const {
    Section s = section_at_x(x);
    return std::asin(std::clamp((s.centre.y - y) / (s.radius + lift), -1.0f, 1.0f));
  }

 private:
  struct Section {
    Vec3 centre, tangent;
    float radius;
  };
  Section section_at_x(float x) const {
    size_t i = 0;
    while (i + 2 < spine.size() && spine[i + 1].x < x) ++i;
    float f = std::clamp((x - spine[i].x) / (spine[i + 1].x - spine[i].x), 0.0f, 1.0f);
    return {lerp(spine[i], spine[i + 1], f), normalize(lerp(tangent[i], tangent[i + 1], f)),
            radius[i] + (radius[i + 1] - radius[i]) * f};
  }
  static Vec3 surface_of(Vec3 centre, Vec3 t, float r, Vec3 zero, float angle, float lift) {
    Vec3 n = normalize(zero - t * dot(zero, t));
    Vec3 b = cross(t, n);
    Vec3 d = n * std::cos(angle) + b * std::sin(angle);
    return centre + d * (r + lift);
  }
};

// The polyline along a limb between two spine samples on one side of it.
std::vector<Vec3> path_along(const Limb& limb, size_t from, size_t to, Vec3 zero, float angle, float lift,
                             int stride) {
  std::vector<Vec3> pts;
  int step = from <= to ? stride : -stride;
  for (long i = long(from);; i += step) {
    if ((step > 0 && i > long(to)) || (step < 0 && i < long(to))) break;
    pts.push_back(limb.surface(size_t(i), zero, angle, lift));
  }
  if (pts.empty() || length(pts.back() - limb.surface(to, zero, angle, lift)) > 1e-4f)
    pts.push_back(limb.surface(to, zero, angle, lift));
  return pts;
}

Mesh path_mesh(const std::vector<Vec3>& pts) { return hidden(make_polyline_ribbon(pts, {0, 0, 0.05f})); }

// The leaf in leaf space: stem at (0, -21, 0), tip at (0, 21, 0), upper side +z.
Mesh leaf_blade_mesh() {
  Mesh m = make_leaf_blade(42, leaf_half_width, 10, 0.25f);
  m.transform(translation({0, -21, 0}));
  // Texture coordinates by position, matching the leaf picture.
  for (size_t i = 0; i < m.positions.size(); ++i)
    m.uvs[i] = {0.5f + m.positions[i].x / 22, (21 - m.positions[i].y) / 42};
  return m;
}

// The net that dew drops run on: the outline, the midrib and spokes between
// them, slightly above the blade. Faces give the edges (i0, i1) and (i1, i2).
Mesh leaf_net_mesh() {
  Mesh m;
  const int levels = 5;
  std::vector<int> mid, left, right;
  for (int j = 0; j <= levels; ++j) {
    float t = 0.04f + 0.92f * float(j) / levels;
    float y = -21 + 42 * t, w = leaf_half_width(t) * 0.85f;
    float z = 0.25f * (t * t * 42 * 0.25f) + 0.4f;
    mid.push_back(m.add_vertex({0, y, z}, {0, 0, 1}, {}));
    left.push_back(m.add_vertex({-w, y, z - w * 0.15f}, {0, 0, 1}, {}));
    right.push_back(m.add_vertex({w, y, z - w * 0.15f}, {0, 0, 1}, {}));
  }
  for (int j = 0; j < levels; ++j) {
    m.faces.push_back({mid[j], left[j], left[j + 1]});    // spoke, outline
    m.faces.push_back({mid[j], right[j], right[j + 1]});  // spoke, outline
    m.faces.push_back({left[j], mid[j], mid[j + 1]});     // midrib
  }
  return hidden(m);
}

// Leaves are thin: light coming through them shows on the side turned away
// from the sun. The scene lights one side only, so a share of the leaf's
// own colour is given as emissive: no leaf is ever drawn black, and the lit
// side keeps about the brightness it had.
Material leaf_material(const std::string& texture) {
  Material m;
  m.diffuse = {0.8f, 0.8f, 0.8f, 1};
  m.specular = {0.15f, 0.15f, 0.12f};
  m.power = 12;
  m.emissive = {0.36f, 0.38f, 0.3f};
  m.texture = texture;
  return m;
}

// Places leaf space so that its stem sits at `stem`, pointing along `dir`, with
// its upper side towards `upper`, `length` world units long.
Mat4 leaf_placement(Vec3 stem, Vec3 dir, Vec3 upper, float length_world) {
  float s = length_world / 42.0f;
  Vec3 y = normalize(dir);
  Vec3 z = normalize(upper - y * dot(upper, y));
  Vec3 x = cross(y, z);
  Mat4 m = basis(x * s, y * s, z * s, {0, 0, 0});
  Vec3 offset = transform_point({0, -21, 0}, m);
  m.at(3, 0) = stem.x - offset.x;
  m.at(3, 1) = stem.y - offset.y;
  m.at(3, 2) = stem.z - offset.z;
  return m;
}

// A leafy sprig: a thin stalk with crossed picture cards of leaves, in the
// sprig's own space (base at the origin, growing along +y, swaying about z).
Mesh sprig_mesh(float size, uint32_t seed) {
  Mesh out;
  out.materials = {leaf_material("Leaves_brunch.dds")};
  Random rnd(seed);
  for (int card = 0; card < 3; ++card) {
    float roll = card * kPi / 3 + rnd.range(-0.2f, 0.2f);
    Vec3 across{std::cos(roll), 0, std::sin(roll)};
    Vec3 n = cross(across, {0, 1, 0});
    float w = size * 0.5f;
    Mesh q;
    int a = q.add_vertex(across * -w, n, {0, 1});
    int b = q.add_vertex(across * w, n, {1, 1});
    int c = q.add_vertex(across * w + Vec3{0, size, 0}, n, {1, 0});
    int d = q.add_vertex(across * -w + Vec3{0, size, 0}, n, {0, 0});
    q.faces = {{a, c, b}, {a, d, c}};
    out.append(q);
  }
  out.face_materials.assign(out.faces.size(), 0);
  return out;
}

Mat4 sprig_placement(Vec3 base, Vec3 dir, Vec3 sway_axis) {
  Vec3 y = normalize(dir);
  Vec3 z = normalize(sway_axis - y * dot(sway_axis, y));
  Vec3 x = cross(y, z);
  return basis(x, y, z, base);
}

// "path" and 3 give "path03".
std::string numbered(const char* prefix, size_t i) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02u", unsigned(i % 100));
  return prefix + std::string(digits);
}

// Dew paths lie on the branch, which runs along +x. A mark is a place on it:
// x and the angle round it (0 on top, pi/2 in front, pi underneath).
struct DewMark {
  float x, angle;
};
constexpr float kDewLift = 0.3f;

// Where on the branch a mark at a given depth lies: on the upper side, or on
// the underside reached round the front or round the back.
enum class Side { Top, UnderFront, UnderBack };

// The mark at x whose point on the surface lies at depth y. Where the branch
// runs slanted the point's depth differs from the one the section at x
// gives, so the asked depth is corrected until the point's is right.
DewMark at_depth(const Limb& limb, float x, float y, Side side) {
  const Vec3 up{0, 0, 1};
  DewMark m{};
  float asked = y;
  for (int fix = 0; fix < 8; ++fix) {
    float a = limb.angle_at_depth(x, asked, kDewLift);
    m = {x, side == Side::Top ? a : side == Side::UnderFront ? kPi - a : -kPi - a};
    asked += y - limb.surface_at_x(m.x, up, m.angle, kDewLift).y;
  }
  return m;
}

// A dew path's links are at most this long where it runs along the branch at
// one depth, and turn at most 0.67 radians round it elsewhere (their chords
// stay within about the path's lift of the bark). A drop that comes back
// falls above a link picked at random: few links along the branch keep the
// dew paths a small share of the places it comes back to, so most of it
// comes back over the web's own threads.
constexpr float kRowStep = 25.0f;

// Marks along a line of constant depth y from x0 to x1 (either way), where
// dew falling straight down meets the bark.
std::vector<DewMark> along_depth(const Limb& limb, float y, float x0, float x1) {
  std::vector<DewMark> marks;
  int n = std::max(1, int(std::ceil(std::fabs(x1 - x0) / kRowStep)));
  for (int j = 0; j <= n; ++j) marks.push_back(at_depth(limb, x0 + (x1 - x0) * float(j) / float(n), y, Side::Top));
  return marks;
}

// The path through the marks (straight between marks of a row, a point every
// 0.67 radians round the branch elsewhere); every step goes down (a drop on
// it slides under its own weight), sinking into the moss where the bark
// swells.
std::vector<Vec3> dew_path(const Limb& limb, const std::vector<DewMark>& marks) {
  std::vector<Vec3> pts;
  const Vec3 up{0, 0, 1};
  for (size_t k = 0; k + 1 < marks.size(); ++k) {
    DewMark a = marks[k], b = marks[k + 1];
    // Two marks of a row lie at the same depth, and so does the straight
    // link between them; elsewhere the path keeps close to the bark.
    const bool along_row = std::fabs(limb.surface_at_x(a.x, up, a.angle, kDewLift).y -
                                     limb.surface_at_x(b.x, up, b.angle, kDewLift).y) < 0.05f;
    float span = along_row ? 1 : std::max(std::fabs(b.x - a.x) / kRowStep, std::fabs(b.angle - a.angle) * 1.5f);
    int n = std::max(1, int(std::ceil(span)));
    for (int j = k == 0 ? 0 : 1; j <= n; ++j) {
      float f = float(j) / float(n);
      pts.push_back(limb.surface_at_x(a.x + (b.x - a.x) * f, up, a.angle + (b.angle - a.angle) * f, kDewLift));
    }
  }
  for (size_t i = 1; i < pts.size(); ++i) pts[i].z = std::min(pts[i].z, pts[i - 1].z - 0.05f);
  return pts;
}

// A dew path ends in a drip point hanging below the bark, so the drop leaves
// it moving straight down. The drip points hang under the stretch of the
// branch that the web's top frame thread runs along (inside the bark), so the
// drop falls into the web itself, kBeside in front of its plane or behind it:
// within the drop's size of the threads it passes, and not straight through
// them, which would not catch it. The first threads below are the top of the
// spiral and the radii fanning up to the frame, a short fall below, well under
// the speed at which threads stop holding drops (40).
constexpr float kDripLength = 1.0f;
constexpr float kBeside = 0.5f;

// Where a dew path drips: at world x under the branch, in front of the web's
// plane (world y = 0) or behind it.
struct Drip {
  float x;
  bool in_front;
};

// The mark on the branch's underside, reached round the front or the back,
// whose point lies at the drip's depth at the drip's x.
DewMark drip_mark(const Limb& limb, const Drip& drip, bool round_front) {
  return at_depth(limb, drip.x, drip.in_front ? -kBeside : kBeside, round_front ? Side::UnderFront : Side::UnderBack);
}

// The dew path through the marks, round the front or the back to the
// underside, and on to the drip point.
std::vector<Vec3> dripping_dew_path(const Limb& limb, std::vector<DewMark> marks, bool round_front, const Drip& drip) {
  marks.push_back(drip_mark(limb, drip, round_front));
  std::vector<Vec3> pts = dew_path(limb, marks);
  pts.push_back(pts.back() - Vec3{0, 0, kDripLength});
  return pts;
}

template <typename T>
std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A limb carrying on past one end of another, out of a 4:3 picture's sight,
// for wider and taller screens. It starts inside the other limb one control
// point before that end, swells into a collar over the end (hiding the end's
// cap, like the knot where a branch grows on), and runs on through `onward`,
// its radius easing from the end's to tip_radius.
Limb reach_past_end(const Limb& from, bool at_start, const std::vector<Vec3>& onward, float tip_radius, int samples) {
  const std::vector<Vec3>& c = from.controls;
  std::vector<Vec3> controls = at_start ? std::vector<Vec3>{c[1], c[0]} : std::vector<Vec3>{c[c.size() - 2], c.back()};
  controls.insert(controls.end(), onward.begin(), onward.end());
  const float end_radius = at_start ? from.radius.front() : from.radius.back();
  Limb reach(controls, end_radius, tip_radius, samples);
  const float overlap = length(controls[1] - controls[0]);
  float along = 0, total = 0;
  for (size_t i = 1; i < reach.spine.size(); ++i) total += length(reach.spine[i] - reach.spine[i - 1]);
  for (size_t i = 0; i < reach.spine.size(); ++i) {
    if (i > 0) along += length(reach.spine[i] - reach.spine[i - 1]);
    if (along < overlap) {
      reach.radius[i] = end_radius * (0.7f + 0.6f * along / overlap);
    } else {
      const float past = along - overlap;
      const float t = past / std::max(total - overlap, 1.0f);
      reach.radius[i] = (end_radius + (tip_radius - end_radius) * t) * (1 + 0.3f * std::exp(-past / 5));
    }
  }
  return reach;
}

// The spine sample of a limb nearest to a point.
size_t nearest_sample(const Limb& limb, Vec3 p) {
  size_t best = 0;
  for (size_t i = 0; i < limb.spine.size(); ++i)
    if (length(limb.spine[i] - p) < length(limb.spine[best] - p)) best = i;
  return best;
}

// The scenery past a 4:3 picture's edges: the main branch on to the left and
// to the right past the sides of a 32:9 picture, the trunk on down and up past
// the bottom and the top of a 9:16 one, and the lower branch on from its foot
// in the bottom right corner, down and to the right past the side of a 32:9
// picture and the bottom of a 9:16 one. A 4:3 screen never sees them, and
// they do not count in the radius the creatures are sized by (frames named
// kReachFramePrefix, see forest.h).
struct Reaches {
  Limb branch_left, branch_right, trunk_down, trunk_up, low_branch_foot;
};

Reaches add_reaches(Frame& root, const Limb& branch, const Limb& trunk, const Limb& low_branch) {
  Reaches r{
      reach_past_end(branch, true, {{-180, -13.5f, 46}, {-210, -14.5f, 50}, {-245, -16, 54}, {-285, -17, 58}}, 10.0f, 80),
      reach_past_end(branch, false, {{175, 21, 37}, {210, 22, 38.5f}, {250, 23.5f, 40}, {290, 25, 41.5f}}, 2.6f, 80),
      reach_past_end(trunk, true, {{-103, 4.5f, -150}, {-105, 5, -200}, {-107, 5.5f, -245}}, 14.5f, 40),
      reach_past_end(trunk, false, {{-101, 6, 135}, {-103, 7, 175}, {-105, 8, 215}}, 9.0f, 40),
      reach_past_end(low_branch, true, {{165, 13, -115}, {205, 17, -134}, {250, 21, -155}, {300, 25, -178}}, 6.5f, 60),
  };
  const Vec3 up{0, 0, 1};
  size_t count = 0;
  auto add = [&](const Limb& limb, int sides, float v_per_unit, Vec3 reference, uint32_t seed) {
    root.add_child(numbered(kReachFramePrefix, ++count))
        .meshes.push_back(limb.mesh("Tree_big.jpg", sides, 1, v_per_unit, reference, seed));
  };
  add(r.branch_left, 14, 0.02f, up, 321);
  add(r.branch_right, 14, 0.02f, up, 322);
  add(r.trunk_down, 18, 0.012f, {-1, 0.4f, 0}, 323);
  add(r.trunk_up, 18, 0.012f, {-1, 0.4f, 0}, 324);
  add(r.low_branch_foot, 12, 0.025f, up, 325);
  return r;
}

}  // namespace

Model build_forest(ForestLayout* layout) {
  Model model;
  Frame root{"forest", Mat4{}, {}, {}};
  const Vec3 up{0, 0, 1}, front{0, -1, 0};

  // The mossy branch across the top of the picture. It comes in from the left
  // in front of the trunk, sags over the web's fork (lowest at x = -10) and
  // turns away from the camera towards the right, so that the lines on which
  // the first dew falls (see the dew paths below) all lie on its upper side.
  Limb branch({{-156, -13, 43}, {-140, -13, 41.5f}, {-118, -13, 40}, {-85, -13, 36.5f}, {-55, -12, 32.5f}, {-30, -6, 28},
               {-10, 0, 25.5f}, {8, 5, 26.5f}, {25, 9, 29}, {50, 14, 32}, {80, 17, 34}, {110, 19, 35}, {145, 20, 36}},
              8.5f, 3.6f, 240);
  root.add_child("tree_branch01").meshes.push_back(branch.mesh("Tree_big.jpg", 14, 1, 0.02f, up, 301));

  // The trunk the branch grows from, at the left edge of the picture (it also
  // covers the strip that the background rectangle leaves open there).
  Limb trunk({{-101, 4, -100}, {-98, 3, -46}, {-94, 2, 4}, {-96, 3, 49}, {-99, 5, 92}}, 13.0f, 10.0f, 36);
  root.add_child("tree_trunk").meshes.push_back(trunk.mesh("Tree_big.jpg", 18, 1, 0.012f, {-1, 0.4f, 0}, 305));

  // A lower branch rising from the bottom right corner and running along the
  // bottom of the picture, below the web, into the trunk.
  Limb low_branch({{125, 8, -96}, {80, 2, -74}, {40, -4, -65}, {5, -6, -64}, {-30, -4, -66}, {-65, 0, -67}, {-99, 6, -67}},
                  4.6f, 2.4f, 90);
  root.add_child("tree_branch02").meshes.push_back(low_branch.mesh("Tree_big.jpg", 12, 1, 0.025f, up, 306));
  const Reaches reaches = add_reaches(root, branch, trunk, low_branch);

  // Broken-off stubs of old side branches.
  struct Stub {
    float x, angle;
    Vec3 dir;
    float length, r0;
  };
  const Stub stubs[] = {{-48, -0.6f, {0.3f, 0.5f, 1}, 9, 2.6f}, {72, 0.9f, {0.4f, -1, 0.5f}, 7, 2.0f},
                        {-118, 0.2f, {-0.4f, 0.2f, 1}, 8, 3.0f}};
  for (size_t k = 0; k < std::size(stubs); ++k) {
    const Stub& st = stubs[k];
    size_t i = branch.nearest_x(st.x);
    Vec3 base = branch.surface(i, up, st.angle, -1.5f);
    Vec3 d = normalize(st.dir);
    Limb stub({base, base + d * (st.length * 0.5f), base + d * st.length + Vec3{0, 0, 0.5f}}, st.r0, st.r0 * 0.7f, 6);
    root.add_child(numbered("tree_stub", k + 1)).meshes.push_back(stub.mesh("Tree_big.jpg", 10, 1, 0.05f, up, 310 + uint32_t(k)));
  }

  // The fork that holds the web, hanging from the branch's lowest stretch: a
  // twig curling down and under on the left whose tip meets the foot of a
  // straighter one on the right, and a short side shoot. The loop is wider
  // than it is deep and its bottom is shallow: seen from the web's centre its
  // lowest stretch is no farther away than its sides, so the spider's first
  // thread, aimed at the frame point opposite the top, runs down to the
  // bottom and puts the hub near the centre, with the frame all round at
  // about the same distance for the spiral to fill.
  //
  // The curl sinks towards its tip under the right twig's foot in knobbly
  // waves, a dip about every 20 units: dew that runs down a radius onto the
  // bottom of the frame slides a few units into the nearest dip and drips off
  // there, instead of creeping along the whole nearly level curl (or pooling
  // at its lowest point), and comes back over the web.
  Limb twig_left({{-27, -3, 22}, {-33, -1, 12}, {-44, 0, 1}, {-53, 0, -12}, {-56, 0, -26}, {-51, 0, -37}, {-38, 0, -43},
                  {-28, 0, -46.5f}, {-18, 0, -45}, {-8, 0, -48.5f}, {2, 0, -47}, {12, 0.5f, -50.5f}, {22, 0.8f, -50},
                  {27, 1, -48.5f}},
                 2.2f, 0.5f, 96);
  Limb twig_right({{7, 3, 21}, {12, 0.5f, 11}, {19, 0, 0}, {25, 0, -12}, {29, 0, -24}, {30, 0.5f, -33}, {28, 0.8f, -41},
                   {25, 0.8f, -46.5f}, {21.5f, 0.8f, -50.5f}},
                  1.7f, 0.6f, 56);
  Limb shoot({{-49, 0, -6}, {-57, -1.5f, -10}, {-62, -2.5f, -14}, {-66, -3, -13}}, 0.9f, 0.3f, 12);
  root.add_child("tree_twig01").meshes.push_back(twig_left.mesh("Tree_small.jpg", 9, 1, 0.08f, front, 302));
  root.add_child("tree_twig02").meshes.push_back(twig_right.mesh("Tree_small.jpg", 9, 1, 0.08f, front, 303));
  root.add_child("tree_twig03").meshes.push_back(shoot.mesh("Tree_small.jpg", 7, 1, 0.08f, front, 304));

  // The twigs cross where the curl meets the right twig's foot.
  size_t cross_left = 0, cross_right = 0;
  for (size_t i = twig_left.spine.size() / 2; i < twig_left.spine.size(); ++i)
    for (size_t j = twig_right.spine.size() / 2; j < twig_right.spine.size(); ++j)
      if (length(twig_left.spine[i] - twig_right.spine[j]) <
          length(twig_left.spine[cross_left] - twig_right.spine[cross_right]))
        cross_left = i, cross_right = j;

  // The web's anchor chain in web space: up the right twig's inner side from
  // its foot, along the underside of the branch, down the left twig and along
  // its curl under the web. The chain is the first half of the vertices and
  // lies in the plane of the fork (world y = 0).
  const Vec3 web_centre_world{-9, 0, -8};
  std::vector<Vec3> chain;
  auto inner = [&](const Limb& limb, size_t i) {
    Vec3 towards = web_centre_world - limb.spine[i];
    towards.y = 0;
    Vec3 t = limb.tangent[i];
    Vec3 n = normalize(towards - t * dot(towards, t));
    Vec3 p = limb.spine[i] + n * (limb.radius[i] * 0.85f);
    p.y = 0;
    return p;
  };
  for (long i = long(cross_right) - 2; i >= 6; i -= 5) chain.push_back(inner(twig_right, size_t(i)));
  // Where the thread runs along the bark it is fixed to it point by point
  // and sags a little between them (inside the bark or just under it, out of
  // sight), so dew that lands on it runs a short way into the nearest sag and
  // drips from there into the web, instead of creeping along the thread.
  auto fix_with_sag = [&chain](Vec3 p, float sag) {
    if (!chain.empty()) chain.push_back((chain.back() + p) * 0.5f - Vec3{0, 0, sag});
    chain.push_back(p);
  };
  // Along the branch's underside: the dew drips into the web below this stretch.
  const float kTopSag = 1.2f;
  for (float x = 5; x >= -24; x -= 3) {
    Vec3 c = branch.surface_at_x(x, up, 0, 0);
    Vec3 bottom = branch.surface_at_x(x, up, kPi, 0);
    Vec3 centre = (c + bottom) * 0.5f;
    float r = length(c - centre) * 0.9f, dy = 0 - centre.y;
    float dz = std::sqrt(std::max(r * r - dy * dy, 0.0f));
    const Vec3 fixed{x, 0, centre.z - dz};
    if (x < 5)
      fix_with_sag(fixed, kTopSag);
    else
      chain.push_back(fixed);
  }
  // Down the left twig and along its curl, stopping short of the crossing;
  // closer together along the curl's bottom, where it sags inside the twig
  // between points about 3.5 apart (the curl's own dips drain the rest).
  const float kBottomSag = 0.7f;
  for (size_t i = 8; i + 4 < cross_left; i += twig_left.spine[i].z < -40 ? 2 : 5) {
    const Vec3 p = inner(twig_left, i);
    if (p.z < -40 && chain.back().z < -40)
      fix_with_sag(p, kBottomSag);
    else
      chain.push_back(p);
  }
  std::vector<Vec3> chain_web;
  for (const Vec3& p : chain) chain_web.push_back(world_to_web(p));
  Frame& proto = root.add_child("proto_frame", translation(kWebOrigin));
  proto.meshes.push_back(hidden(make_polyline_ribbon(chain_web, {0, 1, 0})));

  // Walk paths, lifted so that the insects' feet touch the bark. Every path
  // starts and ends out of the camera's sight (past the picture's edges, on
  // the branch's far side or inside the trunk), so insects never pop up in
  // view. Path 0 runs the whole branch (the ladybird flies off past either
  // end), path 1 goes round the fork from the branch's far side down the left
  // twig and up the right one (the ladybird flies up from it), path 2 climbs
  // the trunk, 3 and 4 run along the branch, 5 up the lower branch's foot from
  // past the bottom right corner and along the lower branch into the trunk. The three along the branch keep well apart round it (0 on
  // its top towards the camera, 3 over the top on the far side, 4 along the
  // underside), so that insects on them pass each other without touching,
  // and run the whole branch, so that they end where it does, out of sight.
  const float lift = 0.8f;
  auto far_side = [&](float x, bool down) {
    std::vector<Vec3> pts;
    const float angles[] = {-1.3f, -2.0f, -2.6f, kPi, kPi - 0.5f};
    for (float a : angles) pts.push_back(branch.surface_at_x(x, up, a, lift));
    if (!down) std::reverse(pts.begin(), pts.end());
    return pts;
  };
  // The fork path changes twig where they cross.
  std::vector<Vec3> round_fork = far_side(-26, true);
  round_fork = joined(round_fork, path_along(twig_left, 4, cross_left, front, 0.0f, lift, 2));
  round_fork = joined(round_fork, path_along(twig_right, cross_right, 4, front, 0.0f, lift, 2));
  round_fork = joined(round_fork, far_side(7, false));
  std::vector<std::vector<Vec3>> walks = {
      path_along(branch, branch.spine.size() - 1, 0, up, 0.45f, lift, 2),
      round_fork,
      path_along(trunk, 0, trunk.spine.size() - 1, {1, -1, 0}, 0.0f, lift, 1),
      path_along(branch, 0, branch.spine.size() - 1, up, -1.2f, lift, 2),
      path_along(branch, branch.spine.size() - 1, 0, up, 2.5f, lift, 2),
      path_along(low_branch, 0, low_branch.spine.size() - 1, up, 0.35f, lift, 2),
  };
  // The walks along the branch and up the trunk carry on along the reaches,
  // so that they start and end out of sight of the widest and the tallest
  // pictures too.
  {
    auto out_along = [&](const Limb& reach, Vec3 from, float angle, Vec3 zero, int stride) {
      return path_along(reach, nearest_sample(reach, from), reach.spine.size() - 1, zero, angle, lift, stride);
    };
    auto in_along = [&](const Limb& reach, Vec3 to, float angle, Vec3 zero, int stride) {
      return path_along(reach, reach.spine.size() - 1, nearest_sample(reach, to), zero, angle, lift, stride);
    };
    const Vec3 left_end = branch.spine.front() - Vec3{10, 0, 0}, right_end = branch.spine.back() + Vec3{10, 0, 0};
    const std::pair<size_t, float> along_branch[] = {{0, 0.45f}, {3, -1.2f}, {4, 2.5f}};  // walk, angle (as on the branch)
    for (const auto& [k, a] : along_branch) {
      const bool leftwards = walks[k].front().x > walks[k].back().x;
      walks[k] = leftwards ? joined(joined(in_along(reaches.branch_right, right_end, a, up, 2), walks[k]),
                                    out_along(reaches.branch_left, left_end, a, up, 2))
                           : joined(joined(in_along(reaches.branch_left, left_end, a, up, 2), walks[k]),
                                    out_along(reaches.branch_right, right_end, a, up, 2));
    }
    const Vec3 trunk_zero{1, -1, 0};
    walks[2] = joined(joined(in_along(reaches.trunk_down, trunk.spine.front() - Vec3{0, 0, 10}, 0, trunk_zero, 1), walks[2]),
                      out_along(reaches.trunk_up, trunk.spine.back() + Vec3{0, 0, 10}, 0, trunk_zero, 1));
    // The lower branch's walk comes up its foot from past the picture's
    // bottom right corner (its other end is inside the trunk).
    const Vec3 foot = low_branch.spine.front() + normalize(low_branch.spine.front() - low_branch.spine[4]) * 10.0f;
    walks[5] = joined(in_along(reaches.low_branch_foot, foot, 0.35f, up, 2), walks[5]);
  }
  for (size_t i = 0; i < walks.size(); ++i) {
    std::string name = numbered("path", i);
    root.add_child(name).meshes.push_back(path_mesh(walks[i]));
  }

  // Flight paths: arcs from above the branch out past the camera's sides.
  std::vector<std::vector<Vec3>> flights = {
      catmull_rom({{-20, -8, 40}, {-45, -40, 55}, {-75, -70, 55}, {-110, -95, 35}}, 12),
      catmull_rom({{30, -10, 38}, {50, -40, 58}, {75, -60, 75}, {100, -75, 90}}, 12),
      catmull_rom({{0, -10, 40}, {-5, -45, 20}, {15, -75, -15}, {45, -95, -50}}, 12),
  };
  for (size_t i = 0; i < flights.size(); ++i) {
    std::string name = numbered("fly_path", i);
    root.add_child(name).meshes.push_back(path_mesh(flights[i]));
  }

  // Dew paths. The scene drops its first dew straight down from rows of
  // constant depth (web y = -30 for x from -140 to -40, y = -20 for x from
  // -30 to -5, y = -10 for x from 0 to 30). A drop is added with its lower
  // node a size in front of the upper one, so it swings while it falls and
  // passes the branch somewhat in front of its row, by how much depending on
  // how long it has fallen (seen in the scene: 0.2 from y = -10, 1.0 from
  // y = -20, 0.3 to 0.6 from y = -30). Each path follows one row over the
  // branch's upper side kBeside behind where the drops pass, so a drop
  // falling anywhere on the row lands on it, then runs down and round to the
  // branch's underside, where it drips from just beside the web's plane into
  // the web below the top frame thread, each path at its own place along it.
  auto row = [&](float web_y, float web_x0, float web_x1) {
    return along_depth(branch, web_y + kBeside + kWebOrigin.y, web_x0 + kWebOrigin.x, web_x1 + kWebOrigin.x);
  };
  std::vector<std::vector<Vec3>> dews = {
      // Far left, down the sag, over the top and round the back.
      dripping_dew_path(branch, joined(row(-30.45f, -141, -39), {{-44.5f, -1.0f}}), false, {-21, false}),
      // The middle row, round the front.
      dripping_dew_path(branch, row(-21, -31, -4), true, {-6, true}),
      // The right row, leftwards down the sag, round the back.
      dripping_dew_path(branch, row(-10.2f, 31, -1), false, {-14, false}),
      // From the right along the far side, round the back.
      dripping_dew_path(branch, {{75, -0.3f}, {25, -1.3f}, {0, -2.0f}}, false, {1, false}),
  };
  for (size_t i = 0; i < dews.size(); ++i) {
    std::string name = numbered("drops_path", i);
    root.add_child(name).meshes.push_back(path_mesh(dews[i]));
  }

  // The leaf's net and surface in leaf space (placed out of sight; only the
  // vertex data is read).
  root.add_child("leaf_path").meshes.push_back(leaf_net_mesh());
  Mesh surface = leaf_blade_mesh();
  surface.flip_winding();  // triangle normals (c1 - c0) x (c2 - c0) point to the upper side
  root.add_child("leaf_triangles").meshes.push_back(hidden(surface));

  // Single leaves that swing in the wind and catch dew. Each carries a net of
  // web links, and a drop coming back picks any link of the web to fall
  // above: three leaves keep their nets a minority of the links, and none of
  // them hangs over the web.
  struct LeafSpot {
    Vec3 stem, dir, upper;
    float size;
  };
  const LeafSpot leaves[] = {
      {shoot.spine.back(), {-0.8f, -0.2f, -0.6f}, {-0.3f, -1, 0.5f}, 11},
      {branch.surface(branch.nearest_x(-70), up, 2.6f, 0), {-0.5f, -0.2f, -1}, {-0.2f, -1, 0.3f}, 14},
      {low_branch.surface(low_branch.nearest_x(40), up, 2.0f, 0), {0.2f, -0.4f, -1}, {0.1f, -1, 0.3f}, 12},
  };
  Mesh blade = leaf_blade_mesh();
  blade.materials = {leaf_material("Leaves.dds")};
  blade.face_materials.assign(blade.faces.size(), 0);
  for (size_t i = 0; i < std::size(leaves); ++i) {
    std::string name = numbered("Leaves", i);
    const LeafSpot& l = leaves[i];
    root.add_child(name, leaf_placement(l.stem, l.dir, l.upper, l.size)).meshes.push_back(blade);
  }

  // Leafy sprigs growing from the branch, swaying about their own z axis.
  struct SprigSpot {
    Vec3 base, dir, axis;
    float size;
  };
  const SprigSpot sprigs[] = {
      {branch.surface(branch.nearest_x(-80), up, 0.6f, -0.5f), {-0.8f, -0.3f, 0.2f}, {0, -1, 0}, 26},
      {branch.surface(branch.nearest_x(-40), up, -0.5f, -0.5f), {0.3f, 0.2f, 0.7f}, {0, -1, 0}, 14},
      {branch.surface(branch.nearest_x(50), up, 0.7f, -0.5f), {0.9f, -0.3f, 0.15f}, {0, -1, 0}, 24},
      {branch.surface(branch.nearest_x(75), up, 2.2f, -0.5f), {0.45f, -0.3f, -1}, {0, -1, 0}, 26},
      {branch.surface(branch.nearest_x(-105), up, 2.2f, -0.5f), {-0.35f, -0.3f, -1}, {0, -1, 0}, 30},
      {low_branch.surface(low_branch.nearest_x(-45), up, 0.3f, -0.5f), {-0.6f, -0.2f, 0.8f}, {0, -1, 0}, 18},
      {low_branch.surface(low_branch.nearest_x(60), up, 0.3f, -0.5f), {0.3f, -0.2f, 1}, {0, -1, 0}, 22},
  };
  for (size_t i = 0; i < std::size(sprigs); ++i) {
    std::string name = numbered("Branch", i);
    const SprigSpot& s = sprigs[i];
    root.add_child(name, sprig_placement(s.base, s.dir, s.axis)).meshes.push_back(sprig_mesh(s.size, 400 + uint32_t(i)));
  }
  dress_trunk(root);
  model.frames.push_back(root);

  // Counterweight: pulls the vertex mean to the origin (see the file comment).
  Bounds b = model_bounds(model);
  if (length(b.sum) > 1e-3f) {
    int n = std::max(8, int(std::ceil(length(b.sum) / 100.0f)));
    Vec3 p = b.sum * (-1.0f / float(n));
    Mesh weight;
    for (int k = 0; k < n; ++k) weight.add_vertex(p, {0, 0, 1}, {});
    for (int k = 0; k + 2 < n; k += 3) weight.faces.push_back({k, k + 1, k + 2});
    Frame counterweight{"counterweight", Mat4{}, {}, {}};
    counterweight.meshes.push_back(hidden(weight));
    model.frames.push_back(counterweight);
  }

  if (layout) {
    layout->walk_paths = walks;
    layout->fly_paths = flights;
    layout->drop_paths = dews;
    layout->web_chain = chain;
    layout->web_origin = kWebOrigin;
    // The web's centre as the program finds it: the chain's mean raised a
    // quarter of the way to its top.
    Vec3 mean;
    float top = -1e9f;
    for (const Vec3& p : chain) {
      mean += p;
      top = std::max(top, p.z);
    }
    mean = mean * (1.0f / float(chain.size()));
    layout->web_centre = {mean.x, mean.y, mean.z + (top - mean.z) / 4};
    layout->bounds = model_bounds(model, {kReachFramePrefix, "path"});
  }
  return model;
}

void make_forest_model(MediaSet& media) { media.add_text("assets481/forest.X", write_x_file(build_forest(nullptr))); }

}  // namespace mossvale::gen
