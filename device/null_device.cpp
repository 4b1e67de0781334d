/*
 * Implements every Device call against plain member state. Setters store their argument after
 * range checks and getters hand it back, while the creation calls allocate in-memory buffers and
 * textures after checking sizes and formats. set_defaults holds the state that both the
 * constructor and reset start from. Draw calls only check their inputs and append a RecordedDraw
 * through record. Device loss is scripted: simulate_device_loss sets a poll count that
 * test_cooperative_level counts down, and reset succeeds only once that count reaches zero.
 */
#include "device/null_device.h"

#include <algorithm>

namespace mossvale {

// Capabilities and the format list are filled before set_defaults runs. Both are public, so tests
// can change them afterwards to make create_texture reject a size or a format.
NullDevice::NullDevice(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
  caps.device_type = D3DDEVTYPE_HAL;
  caps.dev_caps = D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps.vertex_shader_version = 0xFFFE0000u;
  caps.max_texture_width = caps.max_texture_height = 4096;
  caps.max_vertex_blend_matrices = 4;
  caps.max_texture_blend_stages = caps.max_simultaneous_textures = 8;
  caps.max_user_clip_planes = 6;
  texture_formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                     D3DFMT_A4R4G4B4, D3DFMT_DXT1,     D3DFMT_DXT2,   D3DFMT_DXT3,     D3DFMT_DXT4,
                     D3DFMT_DXT5};
  // This is an identity ramp that spreads 8-bit steps over 16 bits: 257 * 0 = 0 and 257 * 255 =
  // 65535.
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<std::uint16_t>(257 * i);
  set_defaults();
}

// Everything reset restores lives here. width_ and height_ must already hold the back-buffer size,
// because the viewport is built from them. stride_ is not cleared, but with stream_ null,
// draw_primitive still fails until set_stream_source is called again.
void NullDevice::set_defaults() {
  // Every render state not named below reads back as 0.
  render_states_.fill(0);
  render_states_[D3DRS_ZENABLE] = D3DZB_TRUE;
  render_states_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  render_states_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  render_states_[D3DRS_ZWRITEENABLE] = 1;
  render_states_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  render_states_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  render_states_[D3DRS_CULLMODE] = D3DCULL_CCW;
  render_states_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  render_states_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  render_states_[D3DRS_LIGHTING] = 1;
  render_states_[D3DRS_COLORVERTEX] = 1;
  render_states_[D3DRS_LOCALVIEWER] = 1;
  render_states_[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  render_states_[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  render_states_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  // Each stage takes its values from default_stage_states and loses its texture.
  for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) {
    stage_states_[s] = default_stage_states(s);
    textures_[s].reset();
  }
  // Emptying the map makes get_transform return a default-constructed Matrix4 for every state.
  // Lights are also forgotten, so get_light fails for every index until set_light is called.
  transforms_.clear();
  material_ = Material{};
  lights_.clear();
  fvf_ = 0;
  stream_.reset();
  indices_.reset();
  viewport_ = Viewport{0, 0, width_, height_, 0.0f, 1.0f};
}

// With lost_polls_ = 2, the calls return DEVICELOST, then DEVICELOST, then DEVICENOTRESET on every
// later call until reset clears lost_.
Status NullDevice::test_cooperative_level() {
  if (!lost_) return S_OK;
  if (lost_polls_ > 0) {
    --lost_polls_;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

Status NullDevice::reset(PresentParameters& parameters) {
  // Reset is refused while loss polls remain, matching the DEVICELOST answers of
  // test_cooperative_level. A zero width or height keeps the current size.
  if (lost_ && lost_polls_ > 0) return D3DERR_DEVICELOST;
  if (parameters.back_buffer_width != 0) width_ = parameters.back_buffer_width;
  if (parameters.back_buffer_height != 0) height_ = parameters.back_buffer_height;
  // Defaults are restored after the size update, so the new viewport covers the possibly new back
  // buffer. Any open scene is abandoned as well.
  set_defaults();
  lost_ = false;
  in_scene_ = false;
  return S_OK;
}

Status NullDevice::begin_scene() {
  // Scenes cannot nest: a second begin_scene fails, and so does an end_scene without a matching
  // begin.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return S_OK;
}
Status NullDevice::end_scene() {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  return S_OK;
}
// Only a call that names nothing to clear is refused. Rectangles, colour, depth and stencil values
// are ignored.
Status NullDevice::clear(std::uint32_t, const ClearRect*, std::uint32_t flags, Color, float, std::uint32_t) {
  return flags == 0 ? D3DERR_INVALIDCALL : S_OK;
}
Status NullDevice::present() {
  // A present made while the device is lost is not counted.
  if (lost_) return D3DERR_DEVICELOST;
  ++presents;
  return S_OK;
}

Status NullDevice::set_transform(TransformState state, const Matrix4& matrix) {
  transforms_[state] = matrix;
  return S_OK;
}
Status NullDevice::get_transform(TransformState state, Matrix4& matrix) {
  auto it = transforms_.find(state);
  // An unset state reads as a default-constructed Matrix4 and the call still succeeds.
  matrix = it == transforms_.end() ? Matrix4{} : it->second;
  return S_OK;
}
Status NullDevice::set_render_state(RenderState state, std::uint32_t value) {
  // Out-of-range states are rejected rather than indexing past the array.
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  render_states_[state] = value;
  return S_OK;
}
Status NullDevice::get_render_state(RenderState state, std::uint32_t& value) {
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  value = render_states_[state];
  return S_OK;
}
Status NullDevice::set_texture_stage_state(std::uint32_t stage, TextureStageState type, std::uint32_t value) {
  if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  stage_states_[stage][type] = value;
  return S_OK;
}
Status NullDevice::get_texture_stage_state(std::uint32_t stage, TextureStageState type, std::uint32_t& value) {
  if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  value = stage_states_[stage][type];
  return S_OK;
}
Status NullDevice::set_material(const Material& material) {
  material_ = material;
  return S_OK;
}
Status NullDevice::get_material(Material& material) {
  material = material_;
  return S_OK;
}
// std::map::operator[] creates the entry on first use with its enable flag false. Replacing an
// existing light keeps that light's current flag.
Status NullDevice::set_light(std::uint32_t index, const Light& light) {
  lights_[index].first = light;
  return S_OK;
}
Status NullDevice::get_light(std::uint32_t index, Light& light) {
  auto it = lights_.find(index);
  if (it == lights_.end()) return D3DERR_INVALIDCALL;
  light = it->second.first;
  return S_OK;
}
// Enabling an index that was never given a light creates an entry holding a value-initialised
// Light, after which get_light succeeds for that index.
Status NullDevice::light_enable(std::uint32_t index, bool enable) {
  lights_[index].second = enable;
  return S_OK;
}
bool NullDevice::light_enabled(std::uint32_t index) const {
  auto it = lights_.find(index);
  return it != lights_.end() && it->second.second;
}
// Only the arguments are checked; the plane itself is not stored.
Status NullDevice::set_clip_plane(std::uint32_t index, const float plane[4]) {
  return (index < 6 && plane != nullptr) ? S_OK : D3DERR_INVALIDCALL;
}
Status NullDevice::set_texture(std::uint32_t stage, const TexturePtr& texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  textures_[stage] = texture;
  return S_OK;
}
Status NullDevice::get_texture(std::uint32_t stage, TexturePtr& texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  texture = textures_[stage];
  return S_OK;
}
Status NullDevice::set_vertex_shader(std::uint32_t fvf) {
  fvf_ = fvf;
  return S_OK;
}
Status NullDevice::set_stream_source(std::uint32_t stream, const VertexBufferPtr& buffer, std::uint32_t stride) {
  // Only stream 0 is accepted by this device.
  if (stream != 0) return D3DERR_INVALIDCALL;
  stream_ = buffer;
  stride_ = stride;
  return S_OK;
}
Status NullDevice::set_indices(const IndexBufferPtr& buffer, std::uint32_t) {
  indices_ = buffer;
  return S_OK;
}
Status NullDevice::set_viewport(const Viewport& viewport) {
  viewport_ = viewport;
  return S_OK;
}
Status NullDevice::get_viewport(Viewport& viewport) {
  viewport = viewport_;
  return S_OK;
}
void NullDevice::set_gamma_ramp(std::uint32_t, const GammaRamp& ramp) {
  gamma_ = ramp;
  ++gamma_sets;
}
void NullDevice::get_gamma_ramp(GammaRamp& ramp) { ramp = gamma_; }
Status NullDevice::get_device_caps(DeviceCaps& out) {
  out = caps;
  return S_OK;
}
Status NullDevice::create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                        VertexBufferPtr& out) {
  // out is cleared first, so every failure leaves it null.
  out.reset();
  if (length == 0) return D3DERR_INVALIDCALL;
  out = std::make_shared<VertexBuffer>(length, usage, fvf, pool);
  return S_OK;
}
Status NullDevice::create_index_buffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                       IndexBufferPtr& out) {
  out.reset();
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  out = std::make_shared<IndexBuffer>(length, usage, format, pool);
  return S_OK;
}
Status NullDevice::create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                  Format format, Pool pool, TexturePtr& out) {
  out.reset();
  // Width and height must lie within the limits in caps, which tests may change. levels and usage
  // are passed through unchecked.
  if (width == 0 || height == 0 || width > caps.max_texture_width || height > caps.max_texture_height ||
      !supports_texture_format(format)) {
    return D3DERR_INVALIDCALL;
  }
  out = std::make_shared<Texture>(width, height, levels, format, pool, usage);
  return S_OK;
}
bool NullDevice::supports_texture_format(Format format) {
  return std::find(texture_formats.begin(), texture_formats.end(), format) != texture_formats.end();
}
void NullDevice::record(PrimitiveType type, std::uint32_t count, bool indexed, bool from_memory) {
  // While the device is lost, draws still succeed but leave no record. The stage-0 texture pointer
  // is copied, so the record keeps that texture alive even after set_texture replaces it.
  if (!lost_) draws.push_back({type, count, fvf_, indexed, from_memory, textures_[0]});
}
Status NullDevice::draw_primitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t primitive_count) {
  if (!stream_ || stride_ == 0) return D3DERR_INVALIDCALL;
  // The byte end is computed in 64 bits so that a large start or count cannot wrap. For example,
  // with stride 32, start_vertex 4 and a vertex count of 6, the end is 320, which a 300-byte
  // buffer rejects.
  const std::uint64_t end = (std::uint64_t{start_vertex} + vertex_count_for(type, primitive_count)) * stride_;
  if (end > stream_->length()) return D3DERR_INVALIDCALL;
  record(type, primitive_count, false, false);
  return S_OK;
}
Status NullDevice::draw_indexed_primitive(PrimitiveType type, std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t primitive_count) {
  // Only the presence of both buffers is checked; the index ranges are not compared against either
  // buffer.
  if (!stream_ || !indices_) return D3DERR_INVALIDCALL;
  record(type, primitive_count, true, false);
  return S_OK;
}
Status NullDevice::draw_primitive_up(PrimitiveType type, std::uint32_t primitive_count, const void* vertices,
                                     std::uint32_t stride) {
  if (vertices == nullptr || stride == 0) return D3DERR_INVALIDCALL;
  record(type, primitive_count, false, true);
  // Drawing from memory unbinds the stream, so a following draw_primitive fails until
  // set_stream_source binds a buffer again.
  stream_.reset();
  return S_OK;
}
Status NullDevice::draw_indexed_primitive_up(PrimitiveType type, std::uint32_t, std::uint32_t,
                                             std::uint32_t primitive_count, const void* indices, Format,
                                             const void* vertices, std::uint32_t stride) {
  if (vertices == nullptr || indices == nullptr || stride == 0) return D3DERR_INVALIDCALL;
  record(type, primitive_count, true, true);
  stream_.reset();
  // The index buffer is unbound too, so draw_indexed_primitive needs both buffers bound again.
  indices_.reset();
  return S_OK;
}
void NullDevice::simulate_device_loss(int lost_polls) {
  lost_ = true;
  // A negative count is treated as 0, so test_cooperative_level answers DEVICENOTRESET at once and
  // reset is allowed immediately.
  lost_polls_ = std::max(lost_polls, 0);
}
Status NullDevice::read_back_buffer(Image& out, bool) {
  // The image is sized to the current back buffer, which reset may have changed. with_gamma is
  // ignored and nothing is drawn into the image.
  out = Image(width_, height_);
  return S_OK;
}

}  // namespace mossvale
