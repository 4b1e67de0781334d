/*
 * Gathers posed mesh subsets into one vertex list and one index list per look, then draws each
 * look with a single indexed call. look_for finds or opens a Look keyed by vertex format, material
 * and texture. add_subset and add_world_vertices append vertices at the look's vertex_count and
 * pass the faces to add_faces, which rebases the indices onto that position. clear() only zeroes
 * the counts and used_, so entries past used_ and buffer capacity survive for reuse, and draw and
 * the counters read only the first used_ looks.
 */
#include "models/model_batch.h"

#include <cstring>

#include "device/math/vec_transform.h"

namespace mossvale {

void ModelBatch::clear() {
  for (std::size_t i = 0; i < used_; ++i) {
    // The vectors keep their size; these counts mark how much of each is live, which is why the
    // add paths resize only when a buffer is too short.
    looks_[i].vertex_count = 0;
    looks_[i].index_count = 0;
  }
  used_ = 0;
}

// The search covers live looks only. A new look takes the next slot, reusing one left by clear()
// with its old buffers when there is one, so after clear() with three slots the first new look
// lands in slot 0.
ModelBatch::Look& ModelBatch::look_for(std::uint32_t fvf, const Material& material, const TexturePtr& texture) {
  for (std::size_t i = 0; i < used_; ++i) {
    Look& look = looks_[i];
    if (look.fvf == fvf && look.texture == texture && look.material == material) return look;
  }
  // emplace_back may reallocate looks_ and move every Look, so a reference from an earlier
  // look_for call must not be kept across this call.
  if (used_ == looks_.size()) looks_.emplace_back();
  Look& look = looks_[used_++];
  look.fvf = fvf;
  look.stride = mesh_vertex_stride(fvf);
  look.material = material;
  look.texture = texture;
  look.vertex_count = 0;
  look.index_count = 0;
  return look;
}

// The faces' indices count from the range's first vertex; in the look they
// count from where its vertices were put.
void ModelBatch::add_faces(Look& look, const Mesh& mesh, const AttributeRange& faces, std::uint32_t first_vertex) {
  const std::size_t count = std::size_t{faces.face_count} * 3;
  // Grows only when short, so a warm buffer is written in place without allocating.
  if (look.indices.size() < look.index_count + count) look.indices.resize(look.index_count + count);
  std::uint32_t* out = look.indices.data() + look.index_count;
  const std::size_t start = std::size_t{faces.face_start} * 3;
  // Example: face_start 10, face_count 2, vertex_start 40, first_vertex 100 reads mesh indices 30
  // to 35, and an index of 42 becomes 42 - 40 + 100 = 102.
  for (std::size_t i = 0; i < count; ++i) out[i] = mesh.index(start + i) - faces.vertex_start + first_vertex;
  look.index_count += count;
}

void ModelBatch::add_subset(const Mesh& mesh, std::uint32_t attrib, const Matrix4& world, const Material& material,
                            const TexturePtr& texture) {
  const AttributeRange* range = mesh.find_subset(attrib);
  // Missing or empty subsets and formats with blend weights add nothing.
  if (range == nullptr || range->face_count == 0 || fvf_blend_weights(mesh.fvf) != 0) return;
  const VertexLayout layout = vertex_layout(mesh.fvf);
  // The mesh's rows must be at least as wide as the format's layout.
  if (layout.stride > mesh.stride) return;
  Matrix4 inverse;
  if (!matrix_inverse(world, inverse)) return;  // a flattened part shows nothing
  // The inverse transpose keeps normals perpendicular to their surfaces when the world matrix
  // scales unevenly.
  const Matrix4 normal_matrix = matrix_transpose(inverse);
  Look& look = look_for(mesh.fvf, material, texture);
  // Where this subset's vertices begin in the look; add_faces adds it to every index.
  const std::uint32_t first = look.vertex_count;
  const std::size_t bytes = std::size_t{range->vertex_count} * look.stride;
  const std::size_t at = std::size_t{first} * look.stride;
  if (look.vertices.size() < at + bytes) look.vertices.resize(at + bytes);
  for (std::uint32_t i = 0; i < range->vertex_count; ++i) {
    const std::uint8_t* src = &mesh.vertices[std::size_t{range->vertex_start + i} * mesh.stride];
    std::uint8_t* dst = &look.vertices[at + std::size_t{i} * look.stride];
    // The whole vertex is copied first so colour and texture coordinates carry over, then the
    // position (the first 12 bytes, three floats) and the normal are overwritten with transformed
    // values.
    std::memcpy(dst, src, look.stride);
    Vec3 p;
    std::memcpy(&p, src, 12);
    p = vec3_transform_coord(p, world);
    std::memcpy(dst, &p, 12);
    // A negative offset means the format has no normal.
    if (layout.normal >= 0) {
      Vec3 n;
      std::memcpy(&n, src + layout.normal, 12);
      n = vec3_transform_normal(n, normal_matrix);
      std::memcpy(dst + layout.normal, &n, 12);
    }
  }
  look.vertex_count += range->vertex_count;
  add_faces(look, mesh, *range, first);
}

void ModelBatch::add_world_vertices(std::uint32_t fvf, const std::uint8_t* vertices, std::uint32_t vertex_count,
                                    const Mesh& mesh, const AttributeRange& faces, const Material& material,
                                    const TexturePtr& texture) {
  // Only faces.vertex_count vertices are copied, from the start of `vertices`. add_faces subtracts
  // faces.vertex_start, so the range's first vertex maps to vertices[0].
  if (faces.face_count == 0 || vertex_count < faces.vertex_count || fvf_blend_weights(fvf) != 0) return;
  Look& look = look_for(fvf, material, texture);
  const std::uint32_t first = look.vertex_count;
  const std::size_t bytes = std::size_t{faces.vertex_count} * look.stride;
  const std::size_t at = std::size_t{first} * look.stride;
  if (look.vertices.size() < at + bytes) look.vertices.resize(at + bytes);
  std::memcpy(&look.vertices[at], vertices, bytes);
  look.vertex_count += faces.vertex_count;
  add_faces(look, mesh, faces, first);
}

Status ModelBatch::draw(Device& device) const {
  Matrix4 saved;
  // Vertices are already in world space, so drawing happens under identity and the caller's world
  // matrix is restored at the end.
  device.get_transform(D3DTS_WORLD, saved);
  device.set_transform(D3DTS_WORLD, Matrix4{});
  Status result = S_OK;
  // The loop stops at the first failed draw and returns that status; the world matrix is still put
  // back.
  for (std::size_t i = 0; i < used_ && succeeded(result); ++i) {
    const Look& look = looks_[i];
    if (look.index_count == 0) continue;
    device.set_material(look.material);
    device.set_texture(0, look.texture);
    device.set_vertex_shader(look.fvf);
    // The triangle count is index_count / 3, since every face adds exactly three indices.
    result = device.draw_indexed_primitive_up(D3DPT_TRIANGLELIST, 0, look.vertex_count,
                                              static_cast<std::uint32_t>(look.index_count / 3), look.indices.data(),
                                              D3DFMT_INDEX32, look.vertices.data(), look.stride);
  }
  device.set_transform(D3DTS_WORLD, saved);
  return result;
}

std::size_t ModelBatch::look_count() const {
  std::size_t n = 0;
  // Only looks holding indices are counted.
  for (std::size_t i = 0; i < used_; ++i) n += looks_[i].index_count > 0 ? 1 : 0;
  return n;
}

std::size_t ModelBatch::face_count() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < used_; ++i) n += looks_[i].index_count / 3;
  return n;
}

}  // namespace mossvale
