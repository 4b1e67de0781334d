/*
 * Replaces each card in one mesh subset with strips that follow an outline, so that only the
 * outlined part is drawn. A card is a pair of neighbouring triangles that together cover texture
 * square 0..1 on a flat parallelogram. Other faces of the subset are copied along with their
 * vertices, and faces of other subsets are left out. The result is one attribute range.
 */
#include "scene/card_cut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace mossvale {

namespace {

struct Uv {
  float u = 0, v = 0;
};

class Vertices {
 public:
  Vertices(const Mesh& mesh, const VertexLayout& layout) : mesh_(mesh), layout_(layout) {}
  const std::uint8_t* bytes(std::uint32_t i) const { return &mesh_.vertices[std::size_t{i} * mesh_.stride]; }
  Uv uv(std::uint32_t i) const {
    Uv t;
    std::memcpy(&t, bytes(i) + layout_.texcoord, sizeof t);
    return t;
  }
  // Alike apart from position and texture coordinates.
  bool alike(std::uint32_t a, std::uint32_t b) const {
    const auto parts_alike = [&](std::size_t from, std::size_t to) {
      return from >= to || std::memcmp(bytes(a) + from, bytes(b) + from, to - from) == 0;
    };
    const auto uv_at = static_cast<std::size_t>(layout_.texcoord);
    // Position fills the first sizeof(Vec3) bytes; the bytes between it and the texture
    // coordinates, and after them up to the stride, must be equal, because new vertices are copied
    // from one corner.
    return parts_alike(sizeof(Vec3), uv_at) && parts_alike(uv_at + sizeof(Uv), mesh_.stride);
  }

 private:
  const Mesh& mesh_;
  const VertexLayout& layout_;
};

// The corner (0, 0), (1, 0), (0, 1) or (1, 1) a texture coordinate pair is, or -1.
int corner_of(Uv t) {
  constexpr float kNear = 1e-4f;
  const auto at = [&](float x, float c) { return std::fabs(x - c) <= kNear; };
  const int u = at(t.u, 0) ? 0 : at(t.u, 1) ? 1 : -1;
  const int v = at(t.v, 0) ? 0 : at(t.v, 1) ? 1 : -1;
  // Index u + 2v: (0,0) gives 0, (1,0) gives 1, (0,1) gives 2 and (1,1) gives 3; a coordinate more
  // than 1e-4 from 0 or 1 gives -1.
  return u < 0 || v < 0 ? -1 : u + 2 * v;
}

float signed_uv_area(Uv a, Uv b, Uv c) { return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u); }

// The four corners (by corner_of) of two faces that make a card, with the
// first face's winding in texture space; false when they do not.
bool card_corners(const Vertices& vx, const Mesh& mesh, const std::array<std::uint32_t, 6>& ix,
                  std::array<std::uint32_t, 4>& corners, bool& counter_clockwise) {
  std::array<int, 4> seen{};
  for (std::size_t k = 0; k < 6; ++k) {
    const int c = corner_of(vx.uv(ix[k]));
    if (c < 0) return false;
    if (seen[c] != 0 && corners[c] != ix[k]) return false;  // two vertices at one corner
    corners[c] = ix[k];
    ++seen[c];
  }
  // Two triangles over the whole card share a diagonal: the corners
  // (0, 0) and (1, 1), or (1, 0) and (0, 1), are each in both faces.
  const bool main_diagonal = seen[0] == 2 && seen[3] == 2 && seen[1] == 1 && seen[2] == 1;
  const bool other_diagonal = seen[1] == 2 && seen[2] == 2 && seen[0] == 1 && seen[3] == 1;
  if (!main_diagonal && !other_diagonal) return false;
  for (std::uint32_t c : {corners[1], corners[2], corners[3]})
    if (!vx.alike(corners[0], c)) return false;
  // A flat parallelogram: the fourth corner where the other three put it.
  const Vec3 p00 = mesh.position(corners[0]), p10 = mesh.position(corners[1]), p01 = mesh.position(corners[2]);
  const Vec3 p11 = mesh.position(corners[3]);
  const Vec3 off = p11 - (p10 + p01 - p00);
  const float size = std::max(vec_length(p10 - p00), vec_length(p01 - p00));
  // The tolerance grows with the card, 1e-4 of its longer edge; !(size > 0) also turns down a zero
  // or NaN size.
  if (!(size > 0.0f) || vec_length(off) > 1e-4f * size) return false;
  counter_clockwise = signed_uv_area(vx.uv(ix[0]), vx.uv(ix[1]), vx.uv(ix[2])) > 0.0f;
  return true;
}

}  // namespace

std::optional<Mesh> cut_cards(const Mesh& mesh, std::uint32_t subset, const CardOutline& outline) {
  const VertexLayout layout = vertex_layout(mesh.fvf);
  const AttributeRange* range = mesh.find_subset(subset);
  if (range == nullptr || layout.texcoord < 0 || layout.stride != mesh.stride) return std::nullopt;
  const std::size_t first = std::size_t{range->face_start};
  const std::size_t end = std::min(first + range->face_count, std::size_t{mesh.face_count});
  // The buffers must hold every face and vertex that is addressed, and every index must name a
  // vertex, before any bytes are read.
  if (mesh.indices.size() < end * 3 * (mesh.uses_32bit_indices() ? 4 : 2) ||
      mesh.vertices.size() < std::size_t{mesh.vertex_count} * mesh.stride)
    return std::nullopt;
  for (std::size_t k = first * 3; k < end * 3; ++k)
    if (mesh.index(k) >= mesh.vertex_count) return std::nullopt;

  const Vertices vx(mesh, layout);
  Mesh out;
  out.fvf = mesh.fvf;
  out.stride = mesh.stride;
  out.options = mesh.options | kMesh32Bit;
  std::vector<std::uint32_t> indices;
  // Shares each copied vertex among the kept faces that use it, so it is added only once.
  std::map<std::uint32_t, std::uint32_t> kept;  // old vertex -> new
  const auto add_vertex = [&](const std::uint8_t* bytes) {
    out.vertices.insert(out.vertices.end(), bytes, bytes + mesh.stride);
    return out.vertex_count++;
  };
  const auto keep_face = [&](std::size_t face) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t old = mesh.index(face * 3 + k);
      auto it = kept.find(old);
      if (it == kept.end()) it = kept.emplace(old, add_vertex(vx.bytes(old))).first;
      indices.push_back(it->second);
    }
  };
  bool cut_any = false;
  for (std::size_t face = first; face < end;) {
    std::array<std::uint32_t, 6> ix{};
    std::array<std::uint32_t, 4> corners{};
    bool counter_clockwise = true;
    if (face + 1 < end) {
      for (std::size_t k = 0; k < 6; ++k) ix[k] = mesh.index(face * 3 + k);
    }
    if (face + 1 >= end || !card_corners(vx, mesh, ix, corners, counter_clockwise)) {
      // A failed test keeps one face and moves on by one, so a card may begin at any face, e.g.
      // after one stray triangle.
      keep_face(face++);
      continue;
    }
    cut_any = true;
    face += 2;
    const Vec3 p00 = mesh.position(corners[0]);
    const Vec3 across = mesh.position(corners[1]) - p00, down = mesh.position(corners[2]) - p00;
    // The corner's vertex moved to (u, v) of the card.
    const auto vertex_at = [&](float u, float v) {
      const std::uint32_t i = add_vertex(vx.bytes(corners[0]));
      std::uint8_t* bytes = &out.vertices[std::size_t{i} * mesh.stride];
      // across and down run from corner (0,0) to (1,0) and to (0,1), so (0.5, 0.5) lands at the
      // card's centre.
      const Vec3 p = p00 + across * u + down * v;
      const Uv t{u, v};
      std::memcpy(bytes, &p, sizeof p);
      std::memcpy(bytes + layout.texcoord, &t, sizeof t);
      return i;
    };
    // Each run is a separate strip: consecutive rows are joined, and every row gets two fresh
    // vertices.
    for (const std::vector<OutlineLine>& run : outline) {
      std::uint32_t top_left = 0, top_right = 0;
      for (std::size_t k = 0; k < run.size(); ++k) {
        const std::uint32_t left = vertex_at(run[k].u_left, run[k].v);
        const std::uint32_t right = vertex_at(run[k].u_right, run[k].v);
        if (k > 0) {
          // Wound in texture space as the card's own faces are.
          std::array<std::uint32_t, 6> quad{left, top_right, right, left, top_left, top_right};
          if (!counter_clockwise) {
            std::swap(quad[1], quad[2]);
            std::swap(quad[4], quad[5]);
          }
          indices.insert(indices.end(), quad.begin(), quad.end());
        }
        top_left = left;
        top_right = right;
      }
    }
  }
  if (!cut_any) return std::nullopt;
  out.face_count = static_cast<std::uint32_t>(indices.size() / 3);
  set_mesh_indices(out, indices);
  out.attributes.assign(out.face_count, subset);
  out.attribute_table = {AttributeRange{subset, 0, out.face_count, 0, out.vertex_count}};
  return out;
}

}  // namespace mossvale
