// Direct3D 8 semantics over OpenGL fixed function. Every draw call applies the
// whole Direct3D state to OpenGL, so the order in which callers change states
// never matters, exactly as with Direct3D. This file holds creation, frame
// control, the state setters and buffer creation; the other concerns live in
// the gl_device_*.cpp files (see gl_device_internal.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/gl_device_internal.h"

namespace mossvale {
namespace gl {

// Unpacks Direct3D's ARGB word into RGBA floats, for example 0x80FF0000 gives {1, 0, 0, about
// 0.502}.
void color_to_floats(Color c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

// Row-major product r = a * b. With row vectors, as blend_vertices uses them, a point passed
// through r is moved by a first and then by b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
      r.m[4 * i + j] = s;
    }
  }
  return r;
}

// An entry counts as straight when its high byte equals its index, so for entry 127 any value from
// 0x7F00 to 0x7FFF passes.
bool ramp_is_straight(const GammaRamp& ramp) {
  for (int i = 0; i < 256; ++i) {
    if ((ramp.red[i] >> 8) != i || (ramp.green[i] >> 8) != i || (ramp.blue[i] >> 8) != i) return false;
  }
  return true;
}

GlDevice::GlDevice(const GlDeviceOptions& options, std::shared_ptr<ContextLife> life)
    : window_(options.window), life_(std::move(life)), parameters_(options.parameters), caps_(options.caps) {
  for (int i = 0; i < 256; ++i) {
    // Multiplying by 257 spreads 0..255 over the whole 16-bit range (255 * 257 = 65535), and the
    // high byte of i * 257 is i, so this ramp is straight.
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<std::uint16_t>(i * 257);
  }
}

GlDevice::~GlDevice() {
  // Made current first so that every GL name below is deleted in this device's own context.
  life_->make_current();
  // Texture references are dropped while the context still exists.
  textures_ = {};
  release_targets();
  if (white_texture_ != 0) glDeleteTextures(1, &white_texture_);
  if (ramp_texture_ != 0) glDeleteTextures(1, &ramp_texture_);
  if (gamma_program_ != 0) glDeleteProgram(gamma_program_);
  if (layer_program_ != 0) glDeleteProgram(layer_program_);
  render_target_.reset();
  // The ContextLife is shared, so other holders can see that the context is gone before it is
  // deleted.
  life_->alive = false;
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(life_->context);
}

bool GlDevice::initialise(std::string* error) {
  life_->make_current();
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  // The major and minor numbers are folded into one number. For example, "2.1 ..." gives 21 and is
  // refused, while "4.6 ..." gives 46.
  if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 30) {
    if (error) *error = std::string("OpenGL 3.0 framebuffer objects are needed, got ") + (version ? version : "none");
    return false;
  }
  // Clip control makes OpenGL's depth range 0..1 like Direct3D's, and pretransformed_positions
  // then passes z through unchanged.
  has_clip_control_ = major * 10 + minor >= 45 || SDL_GL_ExtensionSupported("GL_ARB_clip_control");
  if (has_clip_control_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  // Opaque white for stages that read a texture while none is bound.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_texture_);
  glBindTexture(GL_TEXTURE_2D, white_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Starts at 1 in case the query writes nothing. The clamp keeps the stage count between 1 and
  // kMaxTextureStages.
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  max_stages_ = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(units), 1, kMaxTextureStages);
  if (!apply_parameters(error)) return false;
  // Runs only after the parameters apply, because it reads parameters_ and the target size for the
  // default viewport.
  set_defaults();
  return true;
}

// ------------------------------------------------------------------ frame
Status GlDevice::test_cooperative_level() {
  if (!lost_) return S_OK;
  // A simulated loss first reports DEVICELOST for the given number of polls. For example, with 2
  // it reports DEVICELOST twice and then DEVICENOTRESET until reset succeeds.
  if (lost_polls_ > 0) {
    --lost_polls_;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

Status GlDevice::reset(PresentParameters& parameters) {
  // Refused while polls remain, so callers must wait for DEVICENOTRESET before resetting.
  if (lost_ && lost_polls_ > 0) return D3DERR_DEVICELOST;
  life_->make_current();
  PresentParameters previous = parameters_;
  parameters_ = parameters;
  std::string error;
  if (!apply_parameters(&error)) {
    // On failure the previous parameters are applied again as far as they go, and the device stays
    // lost with no polls left, so the next poll reports DEVICENOTRESET and the caller may try
    // again.
    parameters_ = previous;
    apply_parameters(nullptr);
    lost_ = true;
    lost_polls_ = 0;
    return D3DERR_INVALIDCALL;
  }
  // Hands the caller whatever parameters_ holds after apply_parameters.
  parameters = parameters_;
  // A reset returns every state to its default and ends any open scene, as in Direct3D.
  set_defaults();
  lost_ = false;
  in_scene_ = false;
  return S_OK;
}

Status GlDevice::begin_scene() {
  // Nested begin_scene calls and end_scene calls without a begin are both rejected.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return S_OK;
}

Status GlDevice::end_scene() {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  return S_OK;
}

void GlDevice::simulate_device_loss(int lost_polls) {
  lost_ = true;
  // A negative count becomes 0, so the very next poll reports DEVICENOTRESET.
  lost_polls_ = std::max(lost_polls, 0);
}

// ------------------------------------------------------------------ state
Matrix4* GlDevice::transform_slot(TransformState state) {
  if (state == D3DTS_VIEW) return &view_;
  if (state == D3DTS_PROJECTION) return &projection_;
  // Texture matrices are checked before world matrices, and each range is bounded by its array, so
  // other state values return null.
  if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) return &texture_matrix_[state - D3DTS_TEXTURE0];
  if (state >= D3DTS_WORLD && state < D3DTS_WORLD + world_.size()) return &world_[state - D3DTS_WORLD];
  return nullptr;
}

Status GlDevice::set_transform(TransformState state, const Matrix4& matrix) {
  Matrix4* slot = transform_slot(state);
  if (slot == nullptr) return D3DERR_INVALIDCALL;
  *slot = matrix;
  return S_OK;
}

Status GlDevice::get_transform(TransformState state, Matrix4& matrix) {
  Matrix4* slot = transform_slot(state);
  if (slot == nullptr) return D3DERR_INVALIDCALL;
  matrix = *slot;
  return S_OK;
}

Status GlDevice::set_render_state(RenderState state, std::uint32_t value) {
  // Only the state index is checked; the value is stored as given and used at the next draw.
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  render_states_[state] = value;
  return S_OK;
}

Status GlDevice::get_render_state(RenderState state, std::uint32_t& value) {
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  value = render_states_[state];
  return S_OK;
}

Status GlDevice::set_texture_stage_state(std::uint32_t stage, TextureStageState type, std::uint32_t value) {
  if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  stage_states_[stage][type] = value;
  return S_OK;
}

Status GlDevice::get_texture_stage_state(std::uint32_t stage, TextureStageState type, std::uint32_t& value) {
  if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  value = stage_states_[stage][type];
  return S_OK;
}

Status GlDevice::set_material(const Material& material) {
  material_ = material;
  return S_OK;
}

Status GlDevice::get_material(Material& material) {
  material = material_;
  return S_OK;
}

Status GlDevice::set_light(std::uint32_t index, const Light& light) {
  // Only the light type is checked. The index can be any value, because lights live in a map.
  if (light.type < D3DLIGHT_POINT || light.type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // operator[] keeps the enabled flag of an existing slot and creates a new slot otherwise.
  lights_[index].light = light;
  return S_OK;
}

Status GlDevice::get_light(std::uint32_t index, Light& light) {
  auto it = lights_.find(index);
  // Only a light that was set or enabled can be read back.
  if (it == lights_.end()) return D3DERR_INVALIDCALL;
  light = it->second.light;
  return S_OK;
}

Status GlDevice::light_enable(std::uint32_t index, bool enable) {
  // Enabling a light never set gives Direct3D's default light (white, directional, +z).
  auto it = lights_.find(index);
  if (it == lights_.end()) {
    Light l;
    l.diffuse = {1, 1, 1, 0};
    l.direction = Vec3(0, 0, 1);
    it = lights_.emplace(index, LightSlot{l, false}).first;
  }
  it->second.enabled = enable;
  return S_OK;
}

Status GlDevice::set_clip_plane(std::uint32_t index, const float plane[4]) {
  if (index >= clip_planes_.size() || plane == nullptr) return D3DERR_INVALIDCALL;
  // Copies exactly four floats from the caller's plane.
  std::copy(plane, plane + 4, clip_planes_[index].begin());
  return S_OK;
}

Status GlDevice::set_texture(std::uint32_t stage, const TexturePtr& texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  if (texture) {
    // Accepts only a GlTexture made on this same context, compared by its ContextLife pointer. A
    // null texture unbinds the stage.
    auto* gl = dynamic_cast<GlTexture*>(texture.get());
    if (gl == nullptr || gl->life() != life_.get()) return D3DERR_INVALIDCALL;
  }
  textures_[stage] = texture;
  return S_OK;
}

Status GlDevice::get_texture(std::uint32_t stage, TexturePtr& texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  texture = textures_[stage];
  return S_OK;
}

Status GlDevice::set_vertex_shader(std::uint32_t fvf) {
  fvf_ = fvf;
  return S_OK;
}

Status GlDevice::set_stream_source(std::uint32_t stream, const VertexBufferPtr& buffer, std::uint32_t stride) {
  // Only stream 0 exists. Clearing another stream succeeds, while binding a buffer to one fails.
  if (stream != 0) return buffer ? D3DERR_INVALIDCALL : S_OK;
  stream_ = buffer;
  stream_stride_ = stride;
  return S_OK;
}

Status GlDevice::set_indices(const IndexBufferPtr& buffer, std::uint32_t base_vertex_index) {
  indices_ = buffer;
  base_vertex_ = base_vertex_index;
  return S_OK;
}

Status GlDevice::set_viewport(const Viewport& viewport) {
  // The viewport must lie inside the current target, for example on an 800-wide target x = 100
  // with width 700 passes and width 701 fails. Depth must satisfy 0 <= min_z <= max_z <= 1.
  if (viewport.width == 0 || viewport.height == 0 || viewport.x + viewport.width > current_width() ||
      viewport.y + viewport.height > current_height() || viewport.min_z < 0.0f || viewport.max_z > 1.0f ||
      viewport.min_z > viewport.max_z) {
    return D3DERR_INVALIDCALL;
  }
  viewport_ = viewport;
  return S_OK;
}

Status GlDevice::get_viewport(Viewport& viewport) {
  viewport = viewport_;
  return S_OK;
}

Status GlDevice::get_device_caps(DeviceCaps& caps) {
  caps = caps_;
  return S_OK;
}

// Direct3D's state after creation and after every reset.
void GlDevice::set_defaults() {
  // Every render state is zeroed first, so only the nonzero defaults need to be listed.
  render_states_.fill(0);
  auto rs = [&](RenderState s, std::uint32_t v) { render_states_[s] = v; };
  rs(D3DRS_ZENABLE, parameters_.enable_auto_depth_stencil ? D3DZB_TRUE : D3DZB_FALSE);
  rs(D3DRS_FILLMODE, D3DFILL_SOLID);
  rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  rs(D3DRS_ZWRITEENABLE, 1);
  rs(D3DRS_LASTPIXEL, 1);
  rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
  rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_CLIPPING, 1);
  rs(D3DRS_LIGHTING, 1);
  rs(D3DRS_COLORVERTEX, 1);
  rs(D3DRS_LOCALVIEWER, 1);
  rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRS_MULTISAMPLEANTIALIAS, 1);
  rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
  for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) {
    stage_states_[s] = default_stage_states(s);
    textures_[s].reset();
    texture_matrix_[s] = Matrix4{};
  }
  for (auto& w : world_) w = Matrix4{};
  view_ = Matrix4{};
  projection_ = Matrix4{};
  material_ = Material{};
  lights_.clear();
  for (auto& p : clip_planes_) p = {0, 0, 0, 0};
  fvf_ = 0;
  stream_.reset();
  stream_stride_ = 0;
  indices_.reset();
  base_vertex_ = 0;
  // Drawing goes back to the default target.
  render_target_.reset();
  pending_clear_ = PendingClear{};
  // The viewport covers the whole target with the full depth range.
  viewport_ = Viewport{0, 0, target_width_, target_height_, 0.0f, 1.0f};
}

// ------------------------------------------------------------------ buffers
Status GlDevice::create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                      VertexBufferPtr& out) {
  // Cleared first so that the caller never keeps an old buffer after a failure.
  out.reset();
  if (length == 0) return D3DERR_INVALIDCALL;
  try {
    out = std::make_shared<VertexBuffer>(length, usage, fvf, pool);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

Status GlDevice::create_index_buffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                     IndexBufferPtr& out) {
  out.reset();
  // Only 16-bit and 32-bit index formats are accepted, and the length must be nonzero.
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  try {
    out = std::make_shared<IndexBuffer>(length, usage, format, pool);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace gl

std::unique_ptr<Device> create_gl_device(const GlDeviceOptions& options, std::string* error) {
  if (options.window == nullptr) {
    if (error) *error = "no window";
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(options.window);
  if (context == nullptr) {
    if (error) *error = std::string("no OpenGL context: ") + SDL_GetError();
    return nullptr;
  }
  auto life = std::make_shared<gl::ContextLife>();
  life->window = options.window;
  life->context = context;
  auto device = std::make_unique<gl::GlDevice>(options, life);
  // On failure the device is destroyed here, and its destructor deletes the context made above.
  if (!device->initialise(error)) return nullptr;
  return device;
}

double self_paced_rate(const Device& device) {
  const auto* gl_device = dynamic_cast<const gl::GlDevice*>(&device);
  // Any device that is not a GlDevice gets 0.
  return gl_device != nullptr ? gl_device->self_paced_rate() : 0.0;
}

}  // namespace mossvale
