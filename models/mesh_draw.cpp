/*
 * Draws one attribute subset of a Mesh straight from its memory buffers.
 */
#include "models/mesh_draw.h"

namespace mossvale {

Status draw_mesh_subset(Device& device, const Mesh& mesh, std::uint32_t attrib) {
  const AttributeRange* range = mesh.find_subset(attrib);
  if (!range || range->face_count == 0) return S_OK;
  const std::size_t index_size = mesh.uses_32bit_indices() ? 4 : 2;
  device.set_vertex_shader(mesh.fvf);
  // The index pointer starts at the subset's first face: face_start 10 with 16-bit indices is 60
  // bytes in.
  return device.draw_indexed_primitive_up(D3DPT_TRIANGLELIST, range->vertex_start, range->vertex_count,
                                          range->face_count,
                                          mesh.indices.data() + range->face_start * 3 * index_size,
                                          mesh.uses_32bit_indices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                          mesh.vertices.data(), mesh.stride);
}

}  // namespace mossvale
