/*
 * Turns a .X Mesh data object into an indexed triangle mesh, converts that into a vertex-blended
 * mesh, and blends one group of it on the CPU. load_skin_mesh reads positions, polygon faces and
 * the optional normals, texture coordinates, colours, material list, vertex declaration and skin
 * weights, then triangulates and sorts the faces by material; its original_vertex table ties every
 * output vertex back to a file vertex. convert_to_blended_mesh uses that table to find bone
 * weights, groups faces into bone combinations and writes the weights into the vertices.
 * blend_vertices then takes one combination together with one matrix per slot. Malformed data
 * returns E_INVALIDARG with a reason, and an allocation failure resets the output and returns
 * E_OUTOFMEMORY.
 */
#include "models/skin_mesh.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <numeric>

#include "device/math/vec_transform.h"

namespace mossvale {
namespace {

// Marks an absent normal index, an edge with no neighbour and a vertex whose normal is not yet
// chosen; it is also the starting minimum when vertex ranges are scanned.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// One triangle corner: the file's position index and an index into the normal list.
struct Corner {
  std::uint32_t position;
  std::uint32_t normal;  // kNone without normals
};

struct Triangle {
  Corner corner[3];
  // Material index of the source polygon; triangles are later stable-sorted by it.
  std::uint32_t attribute;
};

struct Coords {
  float u = 0.0f;
  float v = 0.0f;
};

// Stores the reason only when error is non-null; the result is always E_INVALIDARG.
Status bad(std::string* error, const char* why) {
  if (error) *error = why;
  return E_INVALIDARG;
}

// Reads three reals, plus a fourth when alpha is wanted, otherwise alpha is 1; a short read shows
// up only through the reader's ok(), which callers check.
ColorValue read_color(XValueReader& r, bool alpha) {
  ColorValue c;
  c.r = r.real();
  c.g = r.real();
  c.b = r.real();
  c.a = alpha ? r.real() : 1.0f;
  return c;
}

// Each channel is clamped to [0,1], scaled to 0..255 with rounding, and packed with alpha in the
// top byte; r=1, g=0.5, b=0, a=1 gives 0xFFFF8000, since 0.5*255+0.5 truncates to 128 (0x80).
std::uint32_t pack_color(const ColorValue& c) {
  auto channel = [](float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(f * 255.0f + 0.5f);
  };
  return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// Fields are read in file order: diffuse RGBA, power, specular RGB, emissive RGB. Of the children
// only TextureFilename is used, and when several appear the last one wins.
Status read_material(const XObject& object, ExtendedMaterial& out, std::string* error) {
  XValueReader r(object);
  out.material.diffuse = read_color(r, true);
  out.material.power = r.real();
  out.material.specular = read_color(r, false);
  out.material.emissive = read_color(r, false);
  if (!r.ok()) return bad(error, "material data incomplete");
  for (const XObject& child : object.children) {
    const XObject& c = child.resolved();
    if (c.type == "TextureFilename") {
      XValueReader t(c);
      out.texture_filename = t.string();
      if (!t.ok()) return bad(error, "texture file name missing");
    }
  }
  return S_OK;
}

// Polygon faces: per face the count and then the indices, flattened.
bool read_faces(XValueReader& r, std::uint32_t limit, std::vector<std::vector<std::uint32_t>>& faces) {
  // Every face takes at least one word, so a count above the remaining words is rejected before
  // resize can allocate for it.
  const std::uint32_t count = r.dword();
  if (!r.ok() || count > r.remaining()) return false;
  faces.resize(count);
  for (auto& face : faces) {
    const std::uint32_t n = r.dword();
    // Polygons with fewer than 3 corners are rejected, and the corner count is checked against the
    // remaining words before allocating.
    if (!r.ok() || n < 3 || n > r.remaining()) return false;
    face.resize(n);
    for (auto& index : face) {
      index = r.dword();
      // limit is the vertex count for position faces and the normal count for normal faces.
      if (!r.ok() || index >= limit) return false;
    }
  }
  return true;
}

// Per-vertex data of a DeclData object: the elements lie back to back in
// declaration order, each as wide as its type, every value a 32-bit word.
struct DeclaredVertices {
  std::vector<Vec3> normals;    // empty: none declared
  std::vector<Coords> coords;   // empty: none declared
};

// Bytes of each vertex element type (FLOAT1 ... FLOAT16_4, UNUSED).
constexpr std::uint32_t kDeclTypeSize[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
// Indices into kDeclTypeSize (8 and 12 bytes) and the usage codes matched per element; only these
// element kinds are taken from the declaration.
constexpr std::uint32_t kDeclFloat2 = 1;
constexpr std::uint32_t kDeclFloat3 = 2;
constexpr std::uint32_t kUsageNormal = 3;
constexpr std::uint32_t kUsageTexcoord = 5;

// The layout is a count of elements of four words each (type, method, usage, usage index), then a
// word count and the raw words. Offsets of the first matching normal and texture-coordinate
// elements are recorded while stride adds up every element's size.
Status read_decl_data(const XObject& object, std::uint32_t vertex_count, DeclaredVertices& out,
                      std::string* error) {
  XValueReader r(object);
  const std::uint32_t element_count = r.dword();
  // Each element needs four words, which bounds element_count before the loop reads it.
  if (!r.ok() || element_count > r.remaining() / 4) return bad(error, "vertex declaration beyond the data");
  std::uint32_t stride = 0;
  std::uint32_t normal_at = kNone, coords_at = kNone;
  for (std::uint32_t e = 0; e < element_count; ++e) {
    const std::uint32_t type = r.dword();
    r.dword();  // method
    const std::uint32_t usage = r.dword();
    const std::uint32_t usage_index = r.dword();
    if (type >= std::size(kDeclTypeSize)) return bad(error, "vertex declaration of an unknown type");
    // The byte offset recorded is the stride so far; for the elements FLOAT3 normal and FLOAT2
    // texcoord, normal_at is 0, coords_at is 12 and the stride ends at 20, i.e. 5 words per
    // vertex.
    if (usage == kUsageNormal && usage_index == 0 && type == kDeclFloat3 && normal_at == kNone) normal_at = stride;
    if (usage == kUsageTexcoord && usage_index == 0 && type == kDeclFloat2 && coords_at == kNone) coords_at = stride;
    stride += kDeclTypeSize[type];
  }
  const std::uint32_t words = r.dword();
  // The word count must cover exactly what is left in the object, with no trailing or missing
  // words.
  if (!r.ok() || words != r.remaining()) return bad(error, "vertex declaration data incomplete");
  // With no elements, or only zero-sized ones, there is nothing per vertex and the output stays
  // empty.
  if (stride == 0) return S_OK;
  // All type sizes are multiples of 4, so stride/4 is the word count per vertex; 100 words at
  // stride 20 hold 20 vertices.
  if (words / (stride / 4) < vertex_count) return bad(error, "vertex declaration data shorter than the vertices");
  std::vector<std::uint32_t> data(words);
  for (std::uint32_t& w : data) w = r.dword();
  if (!r.ok()) return bad(error, "vertex declaration data incomplete");
  // Word index = (v*stride + offset)/4 + k, so v=2, stride 20, offset 12, k=1 gives word 14;
  // bit_cast reinterprets that word's bits as a float.
  auto value = [&](std::uint32_t v, std::uint32_t offset, int k) {
    return std::bit_cast<float>(data[(static_cast<std::size_t>(v) * stride + offset) / 4 + k]);
  };
  if (normal_at != kNone) {
    out.normals.resize(vertex_count);
    for (std::uint32_t v = 0; v < vertex_count; ++v)
      out.normals[v] = Vec3(value(v, normal_at, 0), value(v, normal_at, 1), value(v, normal_at, 2));
  }
  if (coords_at != kNone) {
    out.coords.resize(vertex_count);
    for (std::uint32_t v = 0; v < vertex_count; ++v) out.coords[v] = Coords{value(v, coords_at, 0), value(v, coords_at, 1)};
  }
  return S_OK;
}

using Influences = std::vector<std::pair<std::int32_t, float>>;  // bone, weight

// Scales the weights to sum to 1, so 0.2 and 0.6 become 0.25 and 0.75; a list that sums to zero or
// is empty is left unchanged.
void normalise_weights(Influences& list) {
  float sum = 0.0f;
  for (auto& e : list) sum += e.second;
  if (sum > 0.0f)
    for (auto& e : list) e.second /= sum;
}

// When the three corners of a face together name more bones than can be
// blended, the bones with the smallest total weight over the corners are taken
// off those corners (ties: the later bone goes first) and the corners' weights
// are normalised again. Corners shared with faces seen earlier only lose bones,
// so those faces stay within the limit.
void limit_face_bones(std::vector<Influences>& influence, const std::uint32_t (&corners)[3]) {
  // Total weight per bone over the three corners; the map's size is the number of distinct bones
  // touching the face.
  std::map<std::int32_t, float> total;
  for (std::uint32_t v : corners)
    for (const auto& e : influence[v]) total[e.first] += e.second;
  if (total.size() <= kMaxBlendInfluences) return;
  std::vector<std::pair<std::int32_t, float>> ranked(total.begin(), total.end());
  // Larger total first; equal totals keep the smaller bone index, so the later bone is the one
  // dropped.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  ranked.resize(kMaxBlendInfluences);
  for (std::uint32_t v : corners) {
    Influences& list = influence[v];
    // Each corner keeps only the bones in the top kMaxBlendInfluences, and then its remaining
    // weights are rescaled.
    std::erase_if(list, [&](const auto& e) {
      return std::none_of(ranked.begin(), ranked.end(), [&](const auto& kept) { return kept.first == e.first; });
    });
    normalise_weights(list);
  }
}

// Keys directed position edges, where edge e of face f runs from corner e to e+1 and is stored as
// f*3+e. The neighbour across an edge is the face holding the reversed edge. Position indices are
// used rather than output vertices, so faces split by normal duplication still count as
// neighbours.
void compute_adjacency(const std::vector<Triangle>& tris, std::vector<std::uint32_t>& adjacency) {
  adjacency.assign(tris.size() * 3, kNone);
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edges;
  // emplace keeps the first face for a repeated directed edge, so later faces with the same edge
  // are never found as neighbours.
  for (std::uint32_t f = 0; f < tris.size(); ++f)
    for (int e = 0; e < 3; ++e)
      edges.emplace(std::pair(tris[f].corner[e].position, tris[f].corner[(e + 1) % 3].position),
                    f * 3 + e);
  for (std::uint32_t f = 0; f < tris.size(); ++f)
    for (int e = 0; e < 3; ++e) {
      auto it = edges.find({tris[f].corner[(e + 1) % 3].position, tris[f].corner[e].position});
      // A match in the same face (a degenerate triangle) is not recorded as a neighbour.
      if (it != edges.end() && it->second / 3 != f) adjacency[f * 3 + e] = it->second / 3;
    }
}

}  // namespace

Status load_skin_mesh(const XObject& object, std::uint32_t options, SkinMesh& out,
                      std::string* error) {
  try {
    out = SkinMesh{};
    XValueReader r(object);
    const std::uint32_t vertex_count = r.dword();
    // Each position is three reals, which bounds vertex_count before allocating.
    if (!r.ok() || vertex_count > r.remaining() / 3) return bad(error, "vertex count beyond the data");
    std::vector<Vec3> positions(vertex_count);
    for (Vec3& p : positions) {
      p.x = r.real();
      p.y = r.real();
      p.z = r.real();
    }
    std::vector<std::vector<std::uint32_t>> faces;
    if (!read_faces(r, vertex_count, faces)) return bad(error, "mesh faces malformed or beyond the vertex count");

    std::vector<Vec3> normals;
    std::vector<std::vector<std::uint32_t>> face_normals;
    std::vector<Coords> coords;
    std::vector<std::uint32_t> colors;
    std::vector<std::uint32_t> face_material(faces.size(), 0);
    bool has_normals = false, has_coords = false, has_colors = false;
    DeclaredVertices declared;

    // Children are resolved first, so references are handled like inline objects; types not
    // matched below are skipped.
    for (const XObject& child : object.children) {
      const XObject& c = child.resolved();
      XValueReader cr(c);
      if (c.type == "MeshNormals") {
        const std::uint32_t n = cr.dword();
        // Each normal is three reals; the face-normal lists that follow must match the faces one
        // for one and corner for corner.
        if (!cr.ok() || n > cr.remaining() / 3) return bad(error, "normal count beyond the data");
        normals.resize(n);
        for (Vec3& v : normals) {
          v.x = cr.real();
          v.y = cr.real();
          v.z = cr.real();
        }
        if (!read_faces(cr, n, face_normals)) return bad(error, "face normals malformed");
        if (face_normals.size() != faces.size()) return bad(error, "face normals do not match the faces");
        for (std::size_t f = 0; f < faces.size(); ++f)
          if (face_normals[f].size() != faces[f].size()) return bad(error, "face normals do not match the faces");
        has_normals = true;
      } else if (c.type == "MeshTextureCoords") {
        const std::uint32_t n = cr.dword();
        // Texture coordinates must be given for exactly every vertex, two reals each.
        if (!cr.ok() || n != vertex_count || n > cr.remaining() / 2)
          return bad(error, "texture coordinates do not match the vertices");
        coords.resize(n);
        for (Coords& t : coords) {
          t.u = cr.real();
          t.v = cr.real();
        }
        has_coords = true;
      } else if (c.type == "MeshVertexColors") {
        const std::uint32_t n = cr.dword();
        // Each entry is five words (index and RGBA); vertices not listed stay opaque white, and a
        // repeated index takes its last colour.
        if (!cr.ok() || n > cr.remaining() / 5) return bad(error, "vertex colour count beyond the data");
        colors.assign(vertex_count, 0xFFFFFFFFu);
        for (std::uint32_t i = 0; i < n; ++i) {
          const std::uint32_t index = cr.dword();
          const ColorValue color = read_color(cr, true);
          if (!cr.ok() || index >= vertex_count) return bad(error, "vertex colour index beyond the vertex count");
          colors[index] = pack_color(color);
        }
        has_colors = true;
      } else if (c.type == "MeshMaterialList") {
        const std::uint32_t material_count = cr.dword();
        const std::uint32_t index_count = cr.dword();
        // The index count need not equal the face count; entries beyond the faces are
        // range-checked but ignored.
        if (!cr.ok() || index_count > cr.remaining()) return bad(error, "material list beyond the data");
        for (std::uint32_t i = 0; i < index_count; ++i) {
          const std::uint32_t m = cr.dword();
          if (m >= material_count) return bad(error, "face material beyond the material count");
          if (i < face_material.size()) face_material[i] = m;
        }
        // Faces without an entry take the last listed material.
        for (std::size_t i = index_count; i < face_material.size() && index_count > 0; ++i)
          face_material[i] = face_material[index_count - 1];
        // Material children are read in order, and a bad one fails the whole load.
        for (const XObject& m : c.children) {
          const XObject& mo = m.resolved();
          if (mo.type != "Material") continue;
          ExtendedMaterial material;
          if (Status s = read_material(mo, material, error); failed(s)) return s;
          out.materials.push_back(std::move(material));
        }
        // A list declaring more materials than it holds fails, and extra Material children are
        // dropped by the resize.
        if (out.materials.size() < material_count) return bad(error, "fewer materials than the list declares");
        out.materials.resize(material_count);
      } else if (c.type == "DeclData") {
        if (Status s = read_decl_data(c, vertex_count, declared, error); failed(s)) return s;
        // DeclData reads with its own reader, so the shared completeness check below is skipped.
        continue;
      } else if (c.type == "SkinWeights") {
        // Layout: bone name, count, that many vertex indices, that many weights, then 16 reals for
        // the offset matrix; weights are not range-checked here.
        SkinBone bone;
        bone.name = cr.string();
        const std::uint32_t n = cr.dword();
        // Each influence costs at least an index and a weight, which bounds n before allocating.
        if (!cr.ok() || n > cr.remaining() / 2) return bad(error, "skin weight count beyond the data");
        bone.vertices.resize(n);
        bone.weights.resize(n);
        for (auto& v : bone.vertices) {
          v = cr.dword();
          if (v >= vertex_count) return bad(error, "skin weight vertex beyond the vertex count");
        }
        for (auto& w : bone.weights) w = cr.real();
        for (float& m : bone.offset.m) m = cr.real();
        if (!cr.ok()) return bad(error, "skin weights incomplete");
        out.bones.push_back(std::move(bone));
      }
      if (!cr.ok()) return bad(error, "mesh child data incomplete");
    }
    // Catches a short read of the positions, which are read without per-value checks.
    if (!r.ok()) return bad(error, "mesh data incomplete");
    // Exporters that write a vertex declaration instead of the separate
    // records: normals (one per vertex) and texture coordinates from there.
    if (!has_normals && !declared.normals.empty()) {
      normals = std::move(declared.normals);
      // Declared normals are one per vertex, so each corner's normal index is its position index.
      face_normals = faces;
      has_normals = true;
    }
    if (!has_coords && !declared.coords.empty()) {
      coords = std::move(declared.coords);
      has_coords = true;
    }

    // Triangulate (fans), then sort faces by material, keeping file order within one.
    std::vector<Triangle> tris;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      auto corner = [&](std::size_t k) {
        return Corner{faces[f][k], has_normals ? face_normals[f][k] : kNone};
      };
      // A fan turns an n-gon into n-2 triangles: the quad 0,1,2,3 gives (0,1,2) and (0,2,3).
      for (std::size_t k = 1; k + 1 < faces[f].size(); ++k)
        tris.push_back(Triangle{{corner(0), corner(k), corner(k + 1)}, face_material[f]});
    }
    // The stable sort keeps the file order within one material, which the attribute table and
    // adjacency rely on.
    std::stable_sort(tris.begin(), tris.end(),
                     [](const Triangle& a, const Triangle& b) { return a.attribute < b.attribute; });

    // Vertices keep the file's order; a vertex used with a second normal is duplicated.
    Mesh& mesh = out.mesh;
    // The vertex format carries only the data the file supplied; vertex_layout gives the byte
    // offsets used below, with negative offsets for absent parts.
    mesh.fvf = FVF_XYZ | (has_normals ? FVF_NORMAL : 0) | (has_colors ? FVF_DIFFUSE : 0) |
               (has_coords ? FVF_TEX1 : 0);
    const VertexLayout layout = vertex_layout(mesh.fvf);
    mesh.stride = layout.stride;
    // Output vertices start as the file's vertices in order; duplicates are appended after
    // vertex_count.
    out.original_vertex.resize(vertex_count);
    std::iota(out.original_vertex.begin(), out.original_vertex.end(), 0u);
    // The first normal seen for each file vertex, in sorted-triangle order, stays with that
    // vertex.
    std::vector<std::uint32_t> normal_of(vertex_count, kNone);
    // A (position, normal) pair maps to one duplicate, so vertex 5 met with normal 2 and then
    // twice with normal 7 gets one copy, shared by both later corners.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> duplicates;
    std::vector<std::uint32_t> corner_vertex;
    corner_vertex.reserve(tris.size() * 3);
    std::vector<std::uint32_t> vertex_normal(vertex_count, kNone);
    for (const Triangle& t : tris) {
      for (const Corner& c : t.corner) {
        std::uint32_t v = c.position;
        if (c.normal != kNone) {
          if (normal_of[v] == kNone || normal_of[v] == c.normal) {
            normal_of[v] = c.normal;
          } else {
            auto [it, added] = duplicates.emplace(std::pair(v, c.normal),
                                                  static_cast<std::uint32_t>(out.original_vertex.size()));
            if (added) {
              out.original_vertex.push_back(v);
              vertex_normal.push_back(c.normal);
            }
            v = it->second;
          }
        }
        corner_vertex.push_back(v);
      }
    }
    // Fills the file vertices' normals; a vertex never used with a normal keeps kNone and so gets
    // a zero normal.
    for (std::uint32_t v = 0; v < vertex_count; ++v) vertex_normal[v] = normal_of[v];

    mesh.vertex_count = static_cast<std::uint32_t>(out.original_vertex.size());
    mesh.face_count = static_cast<std::uint32_t>(tris.size());
    // Only the 32-bit index flag is taken from the options, and it is forced on past 0xFFFF
    // vertices, which 16-bit indices cannot address.
    mesh.options = options & kMesh32Bit;
    if (mesh.vertex_count > 0xFFFF) mesh.options |= kMesh32Bit;
    // The vertex bytes start zeroed, so parts not written below stay zero.
    mesh.vertices.assign(static_cast<std::size_t>(mesh.vertex_count) * mesh.stride, 0);
    for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
      std::uint8_t* dst = &mesh.vertices[static_cast<std::size_t>(v) * mesh.stride];
      // Duplicates copy their position, colour and coordinates from their file vertex and differ
      // only in the normal.
      const std::uint32_t o = out.original_vertex[v];
      std::memcpy(dst, &positions[o], 12);
      if (layout.normal >= 0 && vertex_normal[v] != kNone)
        std::memcpy(dst + layout.normal, &normals[vertex_normal[v]], 12);
      if (layout.diffuse >= 0) std::memcpy(dst + layout.diffuse, &colors[o], 4);
      if (layout.texcoord >= 0) std::memcpy(dst + layout.texcoord, &coords[o], 8);
    }
    // corner_vertex holds three entries per sorted triangle, in the same order as attributes and
    // adjacency.
    set_mesh_indices(mesh, corner_vertex);
    mesh.attributes.resize(tris.size());
    for (std::size_t f = 0; f < tris.size(); ++f) mesh.attributes[f] = tris[f].attribute;
    // After sorting each material is one contiguous run, so a new range opens only when the
    // attribute changes; attributes 0,0,1 give {0: faces 0-1} and {1: face 2}.
    for (std::uint32_t f = 0; f < tris.size(); ++f) {
      if (mesh.attribute_table.empty() || mesh.attribute_table.back().attrib_id != tris[f].attribute) {
        AttributeRange range;
        range.attrib_id = tris[f].attribute;
        range.face_start = f;
        mesh.attribute_table.push_back(range);
      }
      mesh.attribute_table.back().face_count++;
    }
    // The vertex range spans the smallest to largest index the range uses; indices 3, 7, 5 give
    // start 3 and count 5, which may include vertices used by other ranges.
    for (AttributeRange& range : mesh.attribute_table) {
      std::uint32_t lo = kNone, hi = 0;
      for (std::uint32_t i = range.face_start * 3; i < (range.face_start + range.face_count) * 3; ++i) {
        lo = std::min(lo, corner_vertex[i]);
        hi = std::max(hi, corner_vertex[i]);
      }
      range.vertex_start = lo;
      range.vertex_count = hi - lo + 1;
    }
    compute_adjacency(tris, out.adjacency);
    return S_OK;
  } catch (const std::bad_alloc&) {
    out = SkinMesh{};
    if (error) *error = "out of memory";
    return E_OUTOFMEMORY;
  }
}

Status convert_to_blended_mesh(const SkinMesh& skin, BlendedMesh& out, std::string* error) {
  try {
    out = BlendedMesh{};
    const Mesh& src = skin.mesh;
    // Influences per file vertex, normalised.
    std::vector<Influences> influence;
    std::uint32_t file_vertices = 0;
    // Bone weights refer to file vertices, so the table covers up to the largest file vertex
    // referenced.
    for (std::uint32_t o : skin.original_vertex) file_vertices = std::max(file_vertices, o + 1);
    influence.resize(file_vertices);
    for (std::size_t b = 0; b < skin.bones.size(); ++b) {
      const SkinBone& bone = skin.bones[b];
      for (std::size_t i = 0; i < bone.vertices.size() && i < bone.weights.size(); ++i) {
        // Pairs beyond the shorter of the two lists are ignored, as are out-of-range vertices and
        // weights that are not positive (NaN too, since the test is negated).
        if (bone.vertices[i] >= file_vertices || !(bone.weights[i] > 0.0f)) continue;
        auto& list = influence[bone.vertices[i]];
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const auto& e) { return e.first == static_cast<std::int32_t>(b); });
        // A bone listed twice for one vertex has its weights added together.
        if (it == list.end())
          list.emplace_back(static_cast<std::int32_t>(b), bone.weights[i]);
        else
          it->second += bone.weights[i];
      }
    }
    for (auto& list : influence) normalise_weights(list);
    // Maps an output vertex, duplicate or not, to its file vertex, so duplicates share weights.
    auto influences_of = [&](std::uint32_t v) -> const std::vector<std::pair<std::int32_t, float>>& {
      return influence[skin.original_vertex[v]];
    };

    // Bones touching each face; a face touched by more than can be blended
    // loses its weakest bones first.
    std::vector<std::vector<std::int32_t>> face_bones(src.face_count);
    // Starts at 1 so a mesh without weights still gets one slot and the plain XYZ format.
    std::uint32_t max_influences = 1;
    for (std::uint32_t f = 0; f < src.face_count; ++f) {
      std::uint32_t corners[3];
      for (int k = 0; k < 3; ++k) corners[k] = skin.original_vertex[src.index(f * 3 + k)];
      // Trimming changes the shared per-vertex lists, so later faces see corners already reduced
      // by earlier faces.
      limit_face_bones(influence, corners);
      auto& set = face_bones[f];
      for (std::uint32_t v : corners)
        for (const auto& e : influence[v]) set.push_back(e.first);
      // Sorted and unique, as set_union and the map key below require.
      std::sort(set.begin(), set.end());
      set.erase(std::unique(set.begin(), set.end()), set.end());
      max_influences = std::max<std::uint32_t>(max_influences, static_cast<std::uint32_t>(set.size()));
    }
    out.max_face_influences = max_influences;

    // Greedy grouping within each material. Faces with the same bones travel
    // together, so the work grows with the number of distinct bone sets.
    std::vector<std::uint32_t> face_order;
    // Groups are built per material range, so one combination never mixes materials.
    for (const AttributeRange& range : src.attribute_table) {
      std::map<std::vector<std::int32_t>, std::size_t> set_index;
      std::vector<std::vector<std::int32_t>> sets;
      std::vector<std::vector<std::uint32_t>> set_faces;
      for (std::uint32_t f = range.face_start; f < range.face_start + range.face_count; ++f) {
        auto [it, added] = set_index.emplace(face_bones[f], sets.size());
        if (added) {
          sets.push_back(face_bones[f]);
          set_faces.emplace_back();
        }
        set_faces[it->second].push_back(f);
      }
      std::vector<std::size_t> pending(sets.size());
      std::iota(pending.begin(), pending.end(), std::size_t{0});
      // Each pass opens a group and merges pending bone sets in first-seen order while the union
      // fits max_influences, deferring the rest. The first pending set always fits into an empty
      // group, so every pass makes progress. With max 4, {1,2}, {3,4} and {2,5} give groups
      // {1,2,3,4} and {2,5}.
      while (!pending.empty()) {
        BoneCombination group;
        group.attrib_id = range.attrib_id;
        group.face_start = static_cast<std::uint32_t>(face_order.size());
        std::vector<std::int32_t> bones;
        std::vector<std::size_t> rest;
        for (std::size_t k : pending) {
          std::vector<std::int32_t> merged;
          std::set_union(bones.begin(), bones.end(), sets[k].begin(), sets[k].end(), std::back_inserter(merged));
          if (merged.size() <= max_influences) {
            bones = std::move(merged);
            face_order.insert(face_order.end(), set_faces[k].begin(), set_faces[k].end());
          } else {
            rest.push_back(k);
          }
        }
        group.face_count = static_cast<std::uint32_t>(face_order.size()) - group.face_start;
        group.bone_ids = bones;
        // Padding to max_influences gives every group the same slot count; -1 marks an unused
        // slot.
        group.bone_ids.resize(max_influences, -1);
        out.combinations.push_back(std::move(group));
        pending = std::move(rest);
      }
    }

    // Vertices per group (a vertex shared by groups is duplicated), with weights.
    Mesh& mesh = out.mesh;
    // One weight fewer than influences is stored, and the last is implied as 1 minus the others in
    // blend_vertices.
    const std::uint32_t weights = max_influences - 1;
    const std::uint32_t position_format = weights == 0 ? FVF_XYZ : FVF_XYZB1 + 2 * (weights - 1);
    // Only the position bits change, stepping from FVF_XYZB1 by 2 per extra weight; the other
    // parts of the source format are kept.
    mesh.fvf = (src.fvf & ~FVF_POSITION_MASK) | position_format;
    const VertexLayout layout = vertex_layout(mesh.fvf);
    mesh.stride = layout.stride;
    std::vector<std::uint32_t> indices;
    indices.reserve(src.face_count * 3);
    for (std::uint32_t g = 0; g < out.combinations.size(); ++g) {
      BoneCombination& group = out.combinations[g];
      group.vertex_start = mesh.vertex_count;
      // The remap is per group, so a source vertex shared by two groups is copied into each, while
      // corners within one group share a copy.
      std::map<std::uint32_t, std::uint32_t> remap;
      for (std::uint32_t f = group.face_start; f < group.face_start + group.face_count; ++f) {
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t v = src.index(face_order[f] * 3 + k);
          auto [it, added] = remap.emplace(v, mesh.vertex_count);
          if (added) {
            const std::uint8_t* from = &src.vertices[static_cast<std::size_t>(v) * src.stride];
            std::vector<std::uint8_t> vertex(layout.stride, 0);
            std::memcpy(vertex.data(), from, 12);
            // Position, then the weight block, then the rest of the source vertex after its
            // 12-byte position.
            std::memcpy(vertex.data() + 12 + 4 * weights, from + 12, src.stride - 12);
            // Slot j holds the vertex's weight for that slot's bone, or 0 if the bone is absent or
            // the slot is -1; with slots [3,5,-1] and weights 3:0.25, 5:0.75 it stores 0.25 and
            // 0.75, and the implied last weight is 0.
            for (std::uint32_t j = 0; j < weights; ++j) {
              float w = 0.0f;
              for (const auto& e : influences_of(v))
                if (e.first == group.bone_ids[j]) w = e.second;
              std::memcpy(vertex.data() + 12 + 4 * j, &w, 4);
            }
            mesh.vertices.insert(mesh.vertices.end(), vertex.begin(), vertex.end());
            ++mesh.vertex_count;
          }
          indices.push_back(it->second);
        }
        // A face's attribute is its group index, since subset g is combination g.
        mesh.attributes.push_back(g);
      }
      group.vertex_count = mesh.vertex_count - group.vertex_start;
      AttributeRange range;
      range.attrib_id = g;
      range.face_start = group.face_start;
      range.face_count = group.face_count;
      range.vertex_start = group.vertex_start;
      range.vertex_count = group.vertex_count;
      mesh.attribute_table.push_back(range);
    }
    // Faces are only reordered, so the face count stays the same.
    mesh.face_count = src.face_count;
    mesh.options = src.options;
    // Duplication across groups can push the vertex count past 16-bit indices.
    if (mesh.vertex_count > 0xFFFF) mesh.options |= kMesh32Bit;
    set_mesh_indices(mesh, indices);
    return S_OK;
  } catch (const std::bad_alloc&) {
    out = BlendedMesh{};
    if (error) *error = "out of memory";
    return E_OUTOFMEMORY;
  }
}

void blend_vertices(const BlendedMesh& blended, const BoneCombination& group,
                    const Matrix4* slot_matrices, std::vector<std::uint8_t>& out) {
  const Mesh& mesh = blended.mesh;
  // weights stored plus one implied weight gives the number of matrix slots.
  const std::uint32_t weights = fvf_blend_weights(mesh.fvf);
  const std::uint32_t slots = weights + 1;
  const VertexLayout layout = vertex_layout(mesh.fvf);
  // Output vertices drop the weight bytes and keep everything else.
  const std::uint32_t out_stride = mesh.stride - 4 * weights;
  out.resize(static_cast<std::size_t>(group.vertex_count) * out_stride);
  for (std::uint32_t i = 0; i < group.vertex_count; ++i) {
    const std::uint8_t* v = &mesh.vertices[static_cast<std::size_t>(group.vertex_start + i) * mesh.stride];
    std::uint8_t* dst = &out[static_cast<std::size_t>(i) * out_stride];
    Vec3 p, n;
    std::memcpy(&p, v, 12);
    if (layout.normal >= 0) std::memcpy(&n, v + layout.normal, 12);
    float w[kMaxBlendInfluences + 1] = {};
    float sum = 0.0f;
    for (std::uint32_t j = 0; j < weights; ++j) {
      std::memcpy(&w[j], v + 12 + 4 * j, 4);
      sum += w[j];
    }
    // The implied last weight makes the weights sum to 1; a vertex with no stored weight gets 1 in
    // that slot.
    w[weights] = 1.0f - sum;
    Vec3 bp, bn;
    for (std::uint32_t j = 0; j < slots; ++j) {
      // Zero-weight slots are skipped, so the matrix given for an empty slot never affects the
      // result.
      if (w[j] == 0.0f) continue;
      bp += vec3_transform_coord(p, slot_matrices[j]) * w[j];
      // Normals use the normal transform (no translation) and are renormalised after blending.
      if (layout.normal >= 0) bn += vec3_transform_normal(n, slot_matrices[j]) * w[j];
    }
    std::memcpy(dst, &bp, 12);
    // Copies what follows the weights in the source vertex to just after the position.
    std::memcpy(dst + 12, v + 12 + 4 * weights, mesh.stride - 12 - 4 * weights);
    if (layout.normal >= 0) {
      const Vec3 unit = vec_normalized(bn);
      // The normal's offset moves back by the removed weight bytes: with 2 weights it is 20 in the
      // blended vertex and 12 in the output.
      std::memcpy(dst + layout.normal - 4 * weights, &unit, 12);
    }
  }
}

}  // namespace mossvale
