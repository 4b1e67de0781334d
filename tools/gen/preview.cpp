/*
 * Rasterises models in software. pose_frames turns an animation set at a time into local frame
 * matrices. draw combines these down the frame tree with the world matrix, transforms or skins
 * each mesh, lights it with one fixed light and fills triangles into image. A depth buffer of view
 * distances, starting at 1e30, is shared by every draw into the same target. Nearer surfaces
 * therefore win across calls unless the caller resets depth. Matrices are row-vector, so a child's
 * local matrix multiplies its parent's on the right.
 */
#include "tools/gen/preview.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mossvale::gen {

PreviewCamera saver_camera(float aspect) {
  // Eye and the slight upward tilt of the saver's fixed view.
  PreviewCamera cam{{-10, -138.308f, -14}, normalize({0, 1, 0.0142804f}), {0, -0.0142804f, 1}};
  cam.aspect = aspect;
  // Below 4:3 the vertical field widens so the horizontal extent matches 4:3. At 9:16, tan(22.5°)
  // = 0.414 is scaled by 2.37 to 0.98, giving a field of about 89 degrees.
  if (aspect < kComposedAspect) cam.fov_y = 2 * std::atan(std::tan(cam.fov_y / 2) * kComposedAspect / aspect);
  return cam;
}

// Pixels start dark grey and depth at 1e30, beyond any surface; a background replaces the pixels
// with a resized copy.
PreviewTarget::PreviewTarget(int width, int height, const Image* background)
    : image(width, height, rgb(0.1f, 0.1f, 0.12f)), depth(size_t(width) * height, 1e30f) {
  if (background) image = resize(*background, width, height);
}

// Only rotation keys count, so scale- or position-only animations add nothing. An empty set is 0
// long, which pose_frames treats as time 0.
int animation_length(const AnimationSet& set) {
  int len = 0;
  for (const Animation& a : set.animations)
    if (!a.rotations.empty()) len = std::max(len, a.rotations.back().time);
  return len;
}

namespace {

// When the dot product is negative, b is negated so the shorter arc is taken. Above 0.9995 the
// linear weights stay, avoiding division by a sine near zero. The result is not renormalised;
// quat_matrix reads only its direction.
Quat slerp(Quat a, Quat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float wa = 1 - t, wb = t;
  if (d < 0.9995f) {
    float th = std::acos(d), s = std::sin(th);
    wa = std::sin((1 - t) * th) / s;
    wb = std::sin(t * th) / s;
  }
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// The angle is 2·atan2(|xyz|, w) about the normalised xyz, and neither changes under a uniform
// scale of q. A zero quaternion or a zero vector part gives the identity.
Mat4 quat_matrix(Quat q) {
  float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len < 1e-9f) return Mat4{};
  Vec3 axis{q.x, q.y, q.z};
  float s = length(axis);
  if (s < 1e-9f) return Mat4{};
  return rotation_axis(axis * (1 / s), 2 * std::atan2(s, q.w));
}

// Keys must be non-empty and sorted by time. k2 is the first key later than t, k1 the one before
// it, and f the fraction between them. For keys 0, 2400, 4800 at t = 3600: k2 = 2, k1 = 1, f =
// 0.5. Before the first key, or at or after the last, both indices point at one key and f is 0.
template <typename Key>
void bracket(const std::vector<Key>& keys, float t, size_t& k1, size_t& k2, float& f) {
  k2 = keys.size() - 1;
  for (size_t i = 0; i < keys.size(); ++i)
    if (float(keys[i].time) > t) {
      k2 = i;
      break;
    }
  bool none_greater = float(keys.back().time) <= t;
  if (none_greater) k2 = keys.size() - 1;
  k1 = none_greater ? k2 : (k2 == 0 ? 0 : k2 - 1);
  float t1 = float(keys[k1].time), t2 = float(keys[k2].time);
  f = t2 == t1 ? 0 : (t - t1) / (t2 - t1);
}

// Records each frame's own matrix by name, depth first. If two frames share a name, the later
// one's matrix wins.
void collect_rest(const Frame& f, std::map<std::string, Mat4>& out) {
  out[f.name] = f.matrix;
  for (const Frame& c : f.children) collect_rest(c, out);
}

void combine(const Frame& f, const Mat4& parent, const std::map<std::string, Mat4>& local,
             std::map<std::string, Mat4>& out) {
  // here = local × parent, in row-vector order. at() throws for a missing name, which cannot
  // happen while local was collected from the same frames.
  Mat4 here = local.at(f.name) * parent;
  out[f.name] = here;
  for (const Frame& c : f.children) combine(c, here, local, out);
}

}  // namespace

std::map<std::string, Mat4> pose_frames(const Model& model, int set, float ticks) {
  std::map<std::string, Mat4> local;
  for (const Frame& f : model.frames) collect_rest(f, local);
  // An out-of-range set, including -1, yields the rest pose.
  if (set < 0 || set >= int(model.animation_sets.size())) return local;
  const AnimationSet& s = model.animation_sets[size_t(set)];
  float len = float(animation_length(s));
  // Time wraps over the set's length. For example, 1200 ticks in a 4800-tick set lies halfway
  // between the keys at 0 and 2400.
  float t = len > 0 ? std::fmod(ticks, len) : 0;
  for (const Animation& a : s.animations) {
    auto it = local.find(a.frame);
    if (it == local.end()) continue;
    Mat4 m;
    size_t k1, k2;
    float f;
    if (!a.scales.empty()) {
      bracket(a.scales, t, k1, k2, f);
      Vec3 v = lerp(a.scales[k1].value, a.scales[k2].value, f);
      Mat4 sc;
      sc.at(0, 0) = v.x;
      sc.at(1, 1) = v.y;
      sc.at(2, 2) = v.z;
      m = m * sc;
    }
    if (!a.rotations.empty()) {
      bracket(a.rotations, t, k1, k2, f);
      m = m * quat_matrix(slerp(a.rotations[k1].value, a.rotations[k2].value, f));
    }
    Vec3 pos{it->second.at(3, 0), it->second.at(3, 1), it->second.at(3, 2)};
    if (!a.positions.empty()) {
      bracket(a.positions, t, k1, k2, f);
      pos = lerp(a.positions[k1].value, a.positions[k2].value, f);
    }
    // An animated frame becomes scale, then rotation, then translation. The rest rotation and
    // scale are not kept; only the rest translation in row 3 survives when there are no position
    // keys.
    it->second = m * translation(pos);
  }
  return local;
}

namespace {

struct ScreenVertex {
  float x, y, z;  // pixels, view depth
  // Keeping 1/depth lets raster_triangle interpolate depth and uv with perspective correction.
  float w;        // 1 / depth
  Vec2 uv;
  float light;
};

// The camera basis is rebuilt on each call. Points less than 1 unit in front of the eye are
// rejected. A point on the forward axis lands at the image centre, and y is flipped so that up
// maps to row 0.
bool project(const PreviewCamera& cam, Vec3 p, int width, int height, ScreenVertex& out) {
  Vec3 f = normalize(cam.forward);
  Vec3 r = normalize(cross(f, cam.up));
  Vec3 u = cross(r, f);
  Vec3 d = p - cam.eye;
  float z = dot(d, f);
  if (z < 1.0f) return false;
  float th = std::tan(cam.fov_y / 2);
  out.x = (dot(d, r) / (z * th * cam.aspect) * 0.5f + 0.5f) * width;
  out.y = (0.5f - dot(d, u) / (z * th) * 0.5f) * height;
  out.z = z;
  out.w = 1 / z;
  return true;
}

Rgba sample_texture(const Image* tex, Vec2 uv) {
  // With no texture the sample is white, so the diffuse colour alone decides the pixel.
  if (!tex) return {1, 1, 1, 1};
  return tex->sample_wrapped(uv.x * tex->width, uv.y * tex->height);
}

void raster_triangle(PreviewTarget& t, const ScreenVertex (&v)[3], const Image* tex, Rgba diffuse, bool alpha_test) {
  float minx = std::min({v[0].x, v[1].x, v[2].x}), maxx = std::max({v[0].x, v[1].x, v[2].x});
  float miny = std::min({v[0].y, v[1].y, v[2].y}), maxy = std::max({v[0].y, v[1].y, v[2].y});
  int x0 = std::max(0, int(std::floor(minx))), x1 = std::min(t.image.width - 1, int(std::ceil(maxx)));
  int y0 = std::max(0, int(std::floor(miny))), y1 = std::min(t.image.height - 1, int(std::ceil(maxy)));
  // Edge functions at pixel centres inside the clamped bounding box. Dividing by the signed area
  // makes the weights positive inside for either winding, so both windings draw. Zero-area
  // triangles are skipped before that division.
  float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
  if (std::fabs(area) < 1e-8f) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float b0 = ((v[1].x - px) * (v[2].y - py) - (v[2].x - px) * (v[1].y - py)) / area;
      float b1 = ((v[2].x - px) * (v[0].y - py) - (v[0].x - px) * (v[2].y - py)) / area;
      float b2 = 1 - b0 - b1;
      if (b0 < 0 || b1 < 0 || b2 < 0) continue;
      float w = b0 * v[0].w + b1 * v[1].w + b2 * v[2].w;
      float z = 1 / w;
      float& dz = t.depth[size_t(y) * t.image.width + x];
      // The depth test comes before sampling. An equal depth loses, so the first of two coplanar
      // draws stays.
      if (z >= dz) continue;
      // uv/z is interpolated and then multiplied by the interpolated depth, which is
      // perspective-correct texturing.
      Vec2 uv{(b0 * v[0].uv.x * v[0].w + b1 * v[1].uv.x * v[1].w + b2 * v[2].uv.x * v[2].w) * z,
              (b0 * v[0].uv.y * v[0].w + b1 * v[1].uv.y * v[1].w + b2 * v[2].uv.y * v[2].w) * z};
      Rgba c = sample_texture(tex, uv);
      // A cut-out pixel writes neither depth nor colour, so whatever lies behind it can still
      // draw. Surviving pixels are written opaque.
      if (alpha_test && c.a < 170.0f / 255.0f) continue;
      float l = b0 * v[0].light + b1 * v[1].light + b2 * v[2].light;
      dz = z;
      t.image.at(x, y) = {c.r * diffuse.r * l, c.g * diffuse.g * l, c.b * diffuse.b * l, 1};
    }
}

}  // namespace

void PreviewTarget::draw(const Model& model, const std::map<std::string, Image>& textures, const PreviewCamera& cam,
                         const Mat4& world, int set, float ticks, bool alpha_test) {
  std::map<std::string, Mat4> local = pose_frames(model, set, ticks), combined;
  // Posed local matrices are chained onto world, giving one matrix per frame name for rigid meshes
  // and bones.
  for (const Frame& f : model.frames) combine(f, world, local, combined);
  std::map<std::string, Mat4> rest_local, rest;
  for (const Frame& f : model.frames) collect_rest(f, rest_local);

  // Light travels along +y (from the viewer into the scene).
  const Vec3 to_light{0, -1, 0};
  std::vector<std::pair<const Frame*, Mat4>> stack;
  std::function<void(const Frame&)> visit = [&](const Frame& f) {
    const Mat4& m = combined.at(f.name);
    for (const Mesh& mesh : f.meshes) {
      std::vector<Vec3> pos(mesh.positions.size()), nrm(mesh.normals.size());
      if (mesh.skin.empty()) {
        for (size_t i = 0; i < pos.size(); ++i) {
          pos[i] = transform_point(mesh.positions[i], m);
          nrm[i] = normalize(transform_vector(mesh.normals[i], m));
        }
      } else {
        std::vector<float> total(pos.size(), 0);
        for (const SkinWeights& s : mesh.skin) {
          // Each weight adds the vertex moved by its offset matrix times the bone frame's matrix.
          // Positions start at zero, so a vertex named by no weight stays at the origin.
          Mat4 bone = s.offset * combined.at(s.frame);
          for (size_t k = 0; k < s.vertices.size(); ++k) {
            size_t i = size_t(s.vertices[k]);
            pos[i] += transform_point(mesh.positions[i], bone) * s.weights[k];
            nrm[i] += transform_vector(mesh.normals[i], bone) * s.weights[k];
            total[i] += s.weights[k];
          }
        }
        for (size_t i = 0; i < pos.size(); ++i) nrm[i] = normalize(nrm[i]);
      }
      for (size_t fi = 0; fi < mesh.faces.size(); ++fi) {
        // Without face_materials every face uses material 0. Without materials a face is mid grey
        // and untextured. A texture name absent from textures draws as white times diffuse.
        int mat = mesh.face_materials.empty() ? 0 : mesh.face_materials[fi];
        const Material* material = mesh.materials.empty() ? nullptr : &mesh.materials[size_t(mat)];
        const Image* tex = nullptr;
        if (material && !material->texture.empty()) {
          auto it = textures.find(material->texture);
          if (it != textures.end()) tex = &it->second;
        }
        Rgba diffuse = material ? Rgba{material->diffuse[0], material->diffuse[1], material->diffuse[2], 1}
                                : Rgba{0.5f, 0.5f, 0.5f, 1};
        ScreenVertex sv[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
          int vi = mesh.faces[fi][k];
          // If any corner fails to project, the whole face is dropped.
          ok = ok && project(cam, pos[size_t(vi)], image.width, image.height, sv[k]);
          sv[k].uv = mesh.uvs.empty() ? Vec2{} : mesh.uvs[size_t(vi)];
          // Two-sided lighting as with culling off: the normal facing the viewer.
          Vec3 n = nrm[size_t(vi)];
          // Lighting is 0.35 ambient plus 0.9 times the facing towards -y. A normal of (0, -1, 0)
          // gives 1.25, and one side-on gives 0.35.
          if (dot(n, pos[size_t(vi)] - cam.eye) > 0) n = -n;
          sv[k].light = 0.35f + std::max(0.0f, dot(n, to_light)) * 0.9f;
        }
        if (ok) raster_triangle(*this, sv, tex, diffuse, alpha_test);
      }
    }
    for (const Frame& c : f.children) visit(c);
  };
  for (const Frame& f : model.frames) visit(f);
}

// A segment is skipped if either end fails to project. It takes one step per pixel of its larger
// extent, plus one, so the line has no gaps. Depth is neither tested nor written, so lines always
// sit over earlier draws.
void PreviewTarget::draw_polyline(const std::vector<Vec3>& points, const PreviewCamera& cam, Rgba colour) {
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    ScreenVertex a, b;
    if (!project(cam, points[i], image.width, image.height, a) ||
        !project(cam, points[i + 1], image.width, image.height, b))
      continue;
    int n = int(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y))) + 1;
    for (int k = 0; k <= n; ++k) {
      float f = float(k) / n;
      int x = int(a.x + (b.x - a.x) * f), y = int(a.y + (b.y - a.y) * f);
      if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.at(x, y) = colour;
    }
  }
}

}  // namespace mossvale::gen
