// The draw calls: argument checks, vertex arrays and the vertices computed
// here (pre-transformed and software-blended ones). Scratch arrays are
// members, so a warm device draws without allocating.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/gl_device_internal.h"

namespace mossvale::gl {
namespace {

// Any unlisted type draws as triangles.
GLenum gl_primitive(PrimitiveType type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// memcpy reads indices at any alignment. For example, with index_size 2 and i = 3, bytes 6 and 7
// are read.
std::uint32_t index_at(const std::uint8_t* indices, std::uint32_t index_size, std::uint32_t i) {
  if (index_size == 2) {
    std::uint16_t v;
    std::memcpy(&v, indices + 2 * std::size_t{i}, 2);
    return v;
  }
  std::uint32_t v;
  std::memcpy(&v, indices + 4 * std::size_t{i}, 4);
  return v;
}

}  // namespace

// Computes byte offsets in FVF order: position, blend weights, normal, point size, diffuse,
// specular, then texture sets. For example, XYZ | NORMAL | DIFFUSE | TEX1 with two-float
// coordinates gives the normal at 12, diffuse at 24, set 0 at 28 and a stride of 36.
VertexLayout layout_of(std::uint32_t fvf) {
  VertexLayout l;
  int offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; l.pretransformed = true; break;
    case D3DFVF_XYZB1: offset = 16; l.weights = 1; break;
    case D3DFVF_XYZB2: offset = 20; l.weights = 2; break;
    case D3DFVF_XYZB3: offset = 24; l.weights = 3; break;
    case D3DFVF_XYZB4: offset = 28; l.weights = 4; break;
    case D3DFVF_XYZB5: offset = 32; l.weights = 5; break;
    // An unknown position type leaves the offset at 0, and draw rejects a zero position mask.
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) { l.normal = offset; offset += 12; }
  // The point size is skipped: it only moves later offsets.
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) { l.diffuse = offset; offset += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specular = offset; offset += 4; }
  // At most 8 texture sets are described.
  l.tex_sets = std::min<std::uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (std::uint32_t i = 0; i < l.tex_sets; ++i) {
    static constexpr int kFloats[4] = {2, 3, 4, 1};
    l.tex_offset[i] = offset;
    // Two bits per set, starting at bit 16, select 2, 3, 4 or 1 floats in that order.
    l.tex_size[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
    offset += 4 * l.tex_size[i];
  }
  l.stride = static_cast<std::uint32_t>(offset);
  return l;
}

// ------------------------------------------------------------------ entry points
Status GlDevice::draw_primitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t primitive_count) {
  if (!stream_ || stream_stride_ == 0) return D3DERR_INVALIDCALL;
  const std::uint32_t count = vertex_count_for(type, primitive_count);
  // Zero primitives succeed as a no-op, while a count that yields no vertices otherwise fails.
  if (count == 0) return primitive_count == 0 ? S_OK : D3DERR_INVALIDCALL;
  // Computed in 64 bits so that a large start or count cannot wrap. For example, start 10 with 4
  // vertices at stride 32 needs 448 bytes.
  const std::uint64_t end = (std::uint64_t{start_vertex} + count) * stream_stride_;
  if (end > stream_->length() || !stride_fits(stream_stride_)) return D3DERR_INVALIDCALL;
  DrawInput in;
  in.type = type;
  in.count = count;
  in.vertices = stream_->data() + std::size_t{start_vertex} * stream_stride_;
  in.stride = stream_stride_;
  in.vertex_count = count;
  return draw(in);
}

Status GlDevice::draw_indexed_primitive(PrimitiveType type, std::uint32_t min_index, std::uint32_t vertex_count,
                                        std::uint32_t start_index, std::uint32_t primitive_count) {
  if (!stream_ || !indices_ || stream_stride_ == 0) return D3DERR_INVALIDCALL;
  const std::uint32_t count = vertex_count_for(type, primitive_count);
  if (count == 0) return primitive_count == 0 ? S_OK : D3DERR_INVALIDCALL;
  const std::uint32_t index_size = indices_->format() == D3DFMT_INDEX32 ? 4 : 2;
  // The indices read must lie inside the index buffer.
  if ((std::uint64_t{start_index} + count) * index_size > indices_->length()) return D3DERR_INVALIDCALL;
  // Indices address vertices from base_vertex_ on, and draw then skips a further min_index, so
  // min_index + vertex_count vertices past the base must exist.
  const std::uint64_t vertex_end = std::uint64_t{base_vertex_} + min_index + vertex_count;
  if (vertex_end * stream_stride_ > stream_->length() || !stride_fits(stream_stride_)) return D3DERR_INVALIDCALL;
  DrawInput in;
  in.type = type;
  in.count = count;
  // The vertex pointer starts at base_vertex_; draw adds min_index when it picks the first used
  // vertex.
  in.vertices = stream_->data() + std::size_t{base_vertex_} * stream_stride_;
  in.stride = stream_stride_;
  in.indices = indices_->data() + std::size_t{start_index} * index_size;
  in.index_size = index_size;
  in.min_index = min_index;
  in.vertex_count = vertex_count;
  return draw(in);
}

Status GlDevice::draw_primitive_up(PrimitiveType type, std::uint32_t primitive_count, const void* vertices,
                                   std::uint32_t stride) {
  // Caller memory is not checked for length; only the pointer and the stride are checked.
  if (vertices == nullptr || stride == 0 || !stride_fits(stride)) return D3DERR_INVALIDCALL;
  const std::uint32_t count = vertex_count_for(type, primitive_count);
  if (count == 0) return primitive_count == 0 ? S_OK : D3DERR_INVALIDCALL;
  DrawInput in;
  in.type = type;
  in.count = count;
  in.vertices = static_cast<const std::uint8_t*>(vertices);
  in.stride = stride;
  in.vertex_count = count;
  const Status s = draw(in);
  stream_.reset();  // Direct3D unsets stream 0 after a draw from user memory
  return s;
}

Status GlDevice::draw_indexed_primitive_up(PrimitiveType type, std::uint32_t min_index, std::uint32_t vertex_count,
                                           std::uint32_t primitive_count, const void* indices, Format index_format,
                                           const void* vertices, std::uint32_t stride) {
  if (vertices == nullptr || indices == nullptr || stride == 0 || !stride_fits(stride) ||
      (index_format != D3DFMT_INDEX16 && index_format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  const std::uint32_t count = vertex_count_for(type, primitive_count);
  if (count == 0) return primitive_count == 0 ? S_OK : D3DERR_INVALIDCALL;
  DrawInput in;
  in.type = type;
  in.count = count;
  in.vertices = static_cast<const std::uint8_t*>(vertices);
  in.stride = stride;
  in.indices = static_cast<const std::uint8_t*>(indices);
  in.index_size = index_format == D3DFMT_INDEX32 ? 4 : 2;
  in.min_index = min_index;
  in.vertex_count = vertex_count;
  const Status s = draw(in);
  // Like stream 0, the index buffer is unset after a draw from user memory.
  stream_.reset();
  indices_.reset();
  return s;
}

// ------------------------------------------------------------------ the draw
// Indices outside the declared range would read past the caller's vertices.
bool GlDevice::indices_in_range(const DrawInput& in) const {
  if (in.indices == nullptr) return true;
  for (std::uint32_t i = 0; i < in.count; ++i) {
    const std::uint32_t index = index_at(in.indices, in.index_size, i);
    // Unsigned arithmetic makes both bounds one test. For example, with min_index 5 and
    // vertex_count 10 only indices 5..14 pass.
    if (index < in.min_index || index - in.min_index >= in.vertex_count) return false;
  }
  return true;
}

Status GlDevice::draw(const DrawInput& in) {
  // A lost device drops draws but reports success.
  if (lost_) return S_OK;
  const VertexLayout layout = layout_of(fvf_);
  // The caller's stride may hold extra bytes past the FVF layout but never fewer.
  if ((fvf_ & D3DFVF_POSITION_MASK) == 0 || layout.stride > in.stride) return D3DERR_INVALIDCALL;
  if (!indices_in_range(in)) return D3DERR_INVALIDCALL;
  // The context is made current before the first GL call of the draw.
  life_->make_current();
  if (!render_target_) flush_clear();
  bind_target();
  // Indexed draws use only vertices min_index .. min_index + vertex_count - 1, while plain draws
  // use count vertices from the start.
  const std::uint32_t first = in.indices ? in.min_index : 0;
  const std::uint32_t used = in.indices ? in.vertex_count : in.count;
  const std::uint8_t* base = in.vertices + std::size_t{first} * in.stride;

  // Capped at 3, so at most four world matrices are blended.
  const std::uint32_t blend = std::min(render_states_[D3DRS_VERTEXBLEND], 3u);
  // Pre-transformed vertices are never blended.
  const bool software_blend = !layout.pretransformed && blend > 0;
  // Positions (and normals) computed here rather than by OpenGL.
  const float* positions = nullptr;
  if (layout.pretransformed) {
    positions = pretransformed_positions(in, base, used);
  } else if (software_blend) {
    blend_vertices(layout, base, in.stride, used, blend);
    positions = scratch_positions_.data();
  }

  // Every state is applied on each draw, so the order of the setters never matters.
  apply_render_states(layout.pretransformed);
  apply_transforms(layout.pretransformed, software_blend);
  const bool lit = !layout.pretransformed && render_states_[D3DRS_LIGHTING] != 0;
  apply_lighting(lit, layout);
  set_vertex_arrays(layout, base, in.stride, positions, software_blend, lit);
  apply_texture_stages(layout, base, in.stride);
  draw_elements(in);
  disable_vertex_arrays();
  return S_OK;
}

// x and y are pixels from the viewport's top-left, z depth 0..1, and rhw
// drives the perspective-correct interpolation. Points are moved to the
// centre of their pixel: OpenGL's pixel centres lie half a pixel further on
// than Direct3D's, which rounds a point on the y flip into the row above.
const float* GlDevice::pretransformed_positions(const DrawInput& in, const std::uint8_t* base, std::uint32_t used) {
  // Writes four floats per vertex in clip space.
  scratch_positions_.resize(std::size_t{used} * 4);
  const bool points = in.type == D3DPT_POINTLIST || render_states_[D3DRS_FILLMODE] == D3DFILL_POINT;
  const float shift = points ? 0.5f : 0.0f;
  const float vx = static_cast<float>(viewport_.x), vy = static_cast<float>(viewport_.y);
  const float vw = static_cast<float>(viewport_.width), vh = static_cast<float>(viewport_.height);
  float* out = scratch_positions_.data();
  for (std::uint32_t i = 0; i < used; ++i) {
    float p[4];
    std::memcpy(p, base + std::size_t{i} * in.stride, 16);
    // A zero or non-finite rhw falls back to 1.
    const float w = (p[3] != 0.0f && std::isfinite(p[3])) ? 1.0f / p[3] : 1.0f;
    const float x = 2.0f * (p[0] + shift - vx) / vw - 1.0f;
    // For example, with a viewport of 0, 0, 640, 480 and no shift, the pixel (320, 240) maps to
    // (0, 0). The sign flips when upside_down() holds.
    const float y = (1.0f - 2.0f * (p[1] + shift - vy) / vh) * (upside_down() ? -1.0f : 1.0f);
    // Without clip control, depth 0..1 is mapped to OpenGL's -1..1.
    const float z = has_clip_control_ ? p[2] : 2.0f * p[2] - 1.0f;
    // Multiplying by w = 1 / rhw undoes nothing after the divide, but it gives OpenGL the
    // perspective weight. For example, rhw 0.5 gives w = 2.
    out[4 * i] = x * w;
    out[4 * i + 1] = y * w;
    out[4 * i + 2] = z * w;
    out[4 * i + 3] = w;
  }
  return out;
}

// Vertex blending in software: position and normal blended from world
// matrices 0 ... blend with the vertex's weights (the last weight is one
// minus the others), into world space.
void GlDevice::blend_vertices(const VertexLayout& layout, const std::uint8_t* base, std::uint32_t stride,
                              std::uint32_t used, std::uint32_t blend) {
  scratch_positions_.resize(std::size_t{used} * 3);
  if (layout.normal >= 0) scratch_normals_.resize(std::size_t{used} * 3);
  // If blending asks for more weights than the vertex stores, only the stored ones are read, and
  // one more matrix takes the rest.
  const std::uint32_t weights_read = std::min(blend, layout.weights);
  for (std::uint32_t i = 0; i < used; ++i) {
    const std::uint8_t* v = base + std::size_t{i} * stride;
    float p[3];
    std::memcpy(p, v, 12);
    float w[4] = {0, 0, 0, 0};
    float sum = 0.0f;
    for (std::uint32_t k = 0; k < weights_read; ++k) {
      // Weights follow the 12-byte position.
      std::memcpy(&w[k], v + 12 + 4 * k, 4);
      sum += w[k];
    }
    // For example, with one stored weight of 0.3, matrix 0 gets 0.3 and matrix 1 gets 0.7.
    w[weights_read] = 1.0f - sum;
    float n[3] = {0, 0, 0};
    if (layout.normal >= 0) std::memcpy(n, v + layout.normal, 12);
    float op[3] = {0, 0, 0}, on[3] = {0, 0, 0};
    for (std::uint32_t k = 0; k <= weights_read; ++k) {
      const float* m = world_[k].m;
      for (int c = 0; c < 3; ++c) {
        // Row-vector transform p * M. Normals use only the upper 3 x 3 block and are not
        // renormalised.
        op[c] += w[k] * (p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c]);
        on[c] += w[k] * (n[0] * m[c] + n[1] * m[4 + c] + n[2] * m[8 + c]);
      }
    }
    std::memcpy(&scratch_positions_[3 * std::size_t{i}], op, 12);
    if (layout.normal >= 0) std::memcpy(&scratch_normals_[3 * std::size_t{i}], on, 12);
  }
}

void GlDevice::set_vertex_arrays(const VertexLayout& layout, const std::uint8_t* base, std::uint32_t stride,
                                 const float* positions, bool software_blend, bool lit) {
  glEnableClientState(GL_VERTEX_ARRAY);
  if (layout.pretransformed) {
    // Tight four-float clip-space positions from pretransformed_positions.
    glVertexPointer(4, GL_FLOAT, 0, positions);
  } else if (software_blend) {
    // Tight three-float world-space positions from blend_vertices.
    glVertexPointer(3, GL_FLOAT, 0, positions);
  } else {
    glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
  }
  if (layout.normal >= 0 && !layout.pretransformed) {
    glEnableClientState(GL_NORMAL_ARRAY);
    if (software_blend) {
      glNormalPointer(GL_FLOAT, 0, scratch_normals_.data());
    } else {
      glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), base + layout.normal);
    }
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    // Sets a zero current normal, because the array is off.
    glNormal3f(0, 0, 0);
  }
  const bool vertex_colour = layout.diffuse >= 0 && (!lit || color_material_active(layout));
  if (vertex_colour) {
    glEnableClientState(GL_COLOR_ARRAY);
    // GL_BGRA bytes match Direct3D's ARGB word as stored in little-endian memory.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), base + layout.diffuse);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    // Without per-vertex colour the current colour is opaque white.
    glColor4f(1, 1, 1, 1);
  }
}

// Indices are rebased onto the first used vertex, which the arrays start at.
void GlDevice::draw_elements(const DrawInput& in) {
  const GLenum mode = gl_primitive(in.type);
  const GLsizei count = static_cast<GLsizei>(in.count);
  if (in.indices == nullptr) {
    glDrawArrays(mode, 0, count);
  } else if (in.index_size == 2) {
    scratch_indices16_.resize(in.count);
    for (std::uint32_t i = 0; i < in.count; ++i) {
      // The rebased value is never larger than the original, so 16-bit indices stay 16-bit. For
      // example, indices 100, 101 and 102 with min_index 100 become 0, 1 and 2.
      scratch_indices16_[i] = static_cast<std::uint16_t>(index_at(in.indices, 2, i) - in.min_index);
    }
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, scratch_indices16_.data());
  } else {
    scratch_indices32_.resize(in.count);
    for (std::uint32_t i = 0; i < in.count; ++i) scratch_indices32_[i] = index_at(in.indices, 4, i) - in.min_index;
    glDrawElements(mode, count, GL_UNSIGNED_INT, scratch_indices32_.data());
  }
}

void GlDevice::disable_vertex_arrays() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  // Texture coordinate arrays are turned off on every stage the device uses.
  for (std::uint32_t s = 0; s < max_stages_; ++s) {
    glClientActiveTexture(GL_TEXTURE0 + s);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // The client-active unit is returned to unit 0 so that the next draw starts from a known unit.
  glClientActiveTexture(GL_TEXTURE0);
}

}  // namespace mossvale::gl
