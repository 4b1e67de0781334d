// Direct3D 8 semantics over OpenGL fixed function. Every draw call applies the
// whole Direct3D state to OpenGL, so the order in which callers change states
// never matters, exactly as with Direct3D.
#define GL_GLEXT_PROTOTYPES 1
#include "device/gl_device.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace mossvale {
namespace {

struct ContextLife {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool alive = true;
  void make_current() const {
    if (alive && SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
  }
};

// ------------------------------------------------------------------ textures
struct GlFormat {
  GLint internal_format;
};

GlFormat gl_format_of(Format format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return {GL_RGBA8};
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: return {GL_RGB8};
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5: return {GL_RGB5};
    case D3DFMT_A1R5G5B5: return {GL_RGB5_A1};
    case D3DFMT_A4R4G4B4: return {GL_RGBA4};
    case D3DFMT_DXT1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT};
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    default: return {0};
  }
}

class GlTexture final : public Texture {
 public:
  GlTexture(std::shared_ptr<ContextLife> life, std::uint32_t width, std::uint32_t height,
            std::uint32_t levels, Format format, Pool pool, std::uint32_t usage)
      : Texture(width, height, levels, format, pool, usage), life_(std::move(life)) {
    life_->make_current();
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(level_count() - 1));
    // Every level exists from the start (black), so the texture is complete
    // whatever the loader fills in.
    const GlFormat f = gl_format_of(format);
    std::vector<std::uint8_t> zero(std::size_t{level_width(0)} * level_height(0) * 4, 0);
    for (std::uint32_t level = 0; level < level_count(); ++level) {
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), f.internal_format,
                   static_cast<GLsizei>(level_width(level)), static_cast<GLsizei>(level_height(level)),
                   0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
    }
  }
  ~GlTexture() override {
    if (life_->alive && name_ != 0) {
      life_->make_current();
      glDeleteTextures(1, &name_);
    }
  }
  Status set_level(std::uint32_t level, const Image& pixels) override {
    if (level >= level_count() || pixels.width != level_width(level) ||
        pixels.height != level_height(level) ||
        pixels.rgba.size() != std::size_t{pixels.width} * pixels.height * 4) {
      return D3DERR_INVALIDCALL;
    }
    if (!life_->alive) return D3DERR_INVALIDDEVICE;
    life_->make_current();
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), gl_format_of(format()).internal_format,
                 static_cast<GLsizei>(pixels.width), static_cast<GLsizei>(pixels.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.rgba.data());
    return glGetError() == GL_NO_ERROR ? S_OK : D3DERR_OUTOFVIDEOMEMORY;
  }
  bool get_level(std::uint32_t, Image&) const override { return false; }
  GLuint name() const { return name_; }
  const ContextLife* life() const { return life_.get(); }

 private:
  std::shared_ptr<ContextLife> life_;
  GLuint name_ = 0;
};

// ------------------------------------------------------------------ helpers
void color_to_floats(Color c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

void value_to_floats(const ColorValue& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

GLenum gl_blend(std::uint32_t b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum gl_compare(std::uint32_t f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum gl_address(std::uint32_t a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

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

// Layout of one vertex of a flexible vertex format.
struct VertexLayout {
  std::uint32_t stride = 0;
  bool pretransformed = false;
  std::uint32_t weights = 0;  // blend weights after the position
  int normal = -1;            // byte offsets, -1 when absent
  int diffuse = -1;
  int specular = -1;
  std::uint32_t tex_sets = 0;
  std::array<int, 8> tex_offset{};
  std::array<int, 8> tex_size{};
};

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
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) { l.normal = offset; offset += 12; }
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) { l.diffuse = offset; offset += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specular = offset; offset += 4; }
  l.tex_sets = std::min<std::uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (std::uint32_t i = 0; i < l.tex_sets; ++i) {
    static constexpr int kFloats[4] = {2, 3, 4, 1};
    l.tex_offset[i] = offset;
    l.tex_size[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
    offset += 4 * l.tex_size[i];
  }
  l.stride = static_cast<std::uint32_t>(offset);
  return l;
}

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

const char* kGammaVertexShader =
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = gl_Vertex; }\n";
const char* kGammaFragmentShader =
    "uniform sampler2D picture;\n"
    "uniform sampler2D ramp;\n"
    "void main() {\n"
    "  vec3 c = texture2D(picture, gl_TexCoord[0].st).rgb;\n"
    "  vec3 i = (floor(c * 255.0 + 0.5) + 0.5) / 256.0;\n"
    "  gl_FragColor = vec4(texture2D(ramp, vec2(i.r, 0.5)).r, texture2D(ramp, vec2(i.g, 0.5)).g,\n"
    "                      texture2D(ramp, vec2(i.b, 0.5)).b, 1.0);\n"
    "}\n";

bool ramp_is_straight(const GammaRamp& ramp) {
  for (int i = 0; i < 256; ++i) {
    if ((ramp.red[i] >> 8) != i || (ramp.green[i] >> 8) != i || (ramp.blue[i] >> 8) != i) return false;
  }
  return true;
}

// ------------------------------------------------------------------ the device
class GlDevice final : public Device {
 public:
  GlDevice(const GlDeviceOptions& options, std::shared_ptr<ContextLife> life)
      : window_(options.window), life_(std::move(life)), parameters_(options.parameters),
        caps_(options.caps) {
    for (int i = 0; i < 256; ++i) {
      gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<std::uint16_t>(i * 257);
    }
  }

  ~GlDevice() override {
    life_->make_current();
    textures_ = {};
    release_targets();
    if (white_texture_ != 0) glDeleteTextures(1, &white_texture_);
    if (ramp_texture_ != 0) glDeleteTextures(1, &ramp_texture_);
    if (gamma_program_ != 0) glDeleteProgram(gamma_program_);
    life_->alive = false;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(life_->context);
  }

  bool initialise(std::string* error) {
    life_->make_current();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2 ||
        major * 10 + minor < 30) {
      if (error) *error = std::string("OpenGL 3.0 framebuffer objects are needed, got ") + (version ? version : "none");
      return false;
    }
    has_clip_control_ = major * 10 + minor >= 45 || SDL_GL_ExtensionSupported("GL_ARB_clip_control");
    if (has_clip_control_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Opaque white for stages that read a texture while none is bound.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_texture_);
    glBindTexture(GL_TEXTURE_2D, white_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    max_stages_ = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(units), 1, kMaxTextureStages);
    if (!apply_parameters(error)) return false;
    set_defaults();
    return true;
  }

  // ---------------------------------------------------------------- frame
  Status test_cooperative_level() override {
    if (!lost_) return S_OK;
    if (lost_polls_ > 0) {
      --lost_polls_;
      return D3DERR_DEVICELOST;
    }
    return D3DERR_DEVICENOTRESET;
  }

  Status reset(PresentParameters& parameters) override {
    if (lost_ && lost_polls_ > 0) return D3DERR_DEVICELOST;
    life_->make_current();
    PresentParameters previous = parameters_;
    parameters_ = parameters;
    std::string error;
    if (!apply_parameters(&error)) {
      parameters_ = previous;
      apply_parameters(nullptr);
      lost_ = true;
      lost_polls_ = 0;
      return D3DERR_INVALIDCALL;
    }
    parameters = parameters_;
    set_defaults();
    lost_ = false;
    in_scene_ = false;
    return S_OK;
  }

  Status begin_scene() override {
    if (in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return S_OK;
  }

  Status end_scene() override {
    if (!in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return S_OK;
  }

  Status clear(std::uint32_t rect_count, const ClearRect* rects, std::uint32_t flags, Color color,
               float z, std::uint32_t) override {
    if (lost_) return S_OK;
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && !parameters_.enable_auto_depth_stencil) return D3DERR_INVALIDCALL;
    life_->make_current();
    bind_target();
    float c[4];
    color_to_floats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
    glEnable(GL_SCISSOR_TEST);
    auto clear_area = [&](int x1, int y1, int x2, int y2) {
      x1 = std::max<int>(x1, static_cast<int>(viewport_.x));
      y1 = std::max<int>(y1, static_cast<int>(viewport_.y));
      x2 = std::min<int>(x2, static_cast<int>(viewport_.x + viewport_.width));
      y2 = std::min<int>(y2, static_cast<int>(viewport_.y + viewport_.height));
      if (x2 <= x1 || y2 <= y1) return;
      glScissor(x1, static_cast<int>(target_height_) - y2, x2 - x1, y2 - y1);
      glClear(mask);
    };
    if (rect_count == 0 || rects == nullptr) {
      clear_area(0, 0, static_cast<int>(target_width_), static_cast<int>(target_height_));
    } else {
      for (std::uint32_t i = 0; i < rect_count; ++i) clear_area(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    glDisable(GL_SCISSOR_TEST);
    return S_OK;
  }

  Status present() override {
    if (lost_) return D3DERR_DEVICELOST;
    life_->make_current();
    resolve();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (dw <= 0 || dh <= 0) {
      dw = static_cast<int>(target_width_);
      dh = static_cast<int>(target_height_);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    if (software_gamma_ && !ramp_is_straight(gamma_) && ensure_gamma_program()) {
      draw_through_ramp(dw, dh);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_);
      const bool same = dw == static_cast<int>(target_width_) && dh == static_cast<int>(target_height_);
      glBlitFramebuffer(0, 0, static_cast<GLint>(target_width_), static_cast<GLint>(target_height_), 0, 0,
                        dw, dh, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(window_);
    return S_OK;
  }

  // ---------------------------------------------------------------- state
  Status set_transform(TransformState state, const Matrix4& matrix) override {
    Matrix4* slot = transform_slot(state);
    if (slot == nullptr) return D3DERR_INVALIDCALL;
    *slot = matrix;
    return S_OK;
  }

  Status get_transform(TransformState state, Matrix4& matrix) override {
    Matrix4* slot = transform_slot(state);
    if (slot == nullptr) return D3DERR_INVALIDCALL;
    matrix = *slot;
    return S_OK;
  }

  Status set_render_state(RenderState state, std::uint32_t value) override {
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    render_states_[state] = value;
    return S_OK;
  }

  Status get_render_state(RenderState state, std::uint32_t& value) override {
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    value = render_states_[state];
    return S_OK;
  }

  Status set_texture_stage_state(std::uint32_t stage, TextureStageState type, std::uint32_t value) override {
    if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
    stage_states_[stage][type] = value;
    return S_OK;
  }

  Status get_texture_stage_state(std::uint32_t stage, TextureStageState type, std::uint32_t& value) override {
    if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
    value = stage_states_[stage][type];
    return S_OK;
  }

  Status set_material(const Material& material) override {
    material_ = material;
    return S_OK;
  }
  Status get_material(Material& material) override {
    material = material_;
    return S_OK;
  }

  Status set_light(std::uint32_t index, const Light& light) override {
    if (light.type < D3DLIGHT_POINT || light.type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    lights_[index].light = light;
    return S_OK;
  }
  Status get_light(std::uint32_t index, Light& light) override {
    auto it = lights_.find(index);
    if (it == lights_.end()) return D3DERR_INVALIDCALL;
    light = it->second.light;
    return S_OK;
  }
  Status light_enable(std::uint32_t index, bool enable) override {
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

  Status set_clip_plane(std::uint32_t index, const float plane[4]) override {
    if (index >= clip_planes_.size() || plane == nullptr) return D3DERR_INVALIDCALL;
    std::copy(plane, plane + 4, clip_planes_[index].begin());
    return S_OK;
  }

  Status set_texture(std::uint32_t stage, const TexturePtr& texture) override {
    if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
    if (texture) {
      auto* gl = dynamic_cast<GlTexture*>(texture.get());
      if (gl == nullptr || gl->life() != life_.get()) return D3DERR_INVALIDCALL;
    }
    textures_[stage] = texture;
    return S_OK;
  }
  Status get_texture(std::uint32_t stage, TexturePtr& texture) override {
    if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
    texture = textures_[stage];
    return S_OK;
  }

  Status set_vertex_shader(std::uint32_t fvf) override {
    fvf_ = fvf;
    return S_OK;
  }

  Status set_stream_source(std::uint32_t stream, const VertexBufferPtr& buffer, std::uint32_t stride) override {
    if (stream != 0) return buffer ? D3DERR_INVALIDCALL : S_OK;
    stream_ = buffer;
    stream_stride_ = stride;
    return S_OK;
  }

  Status set_indices(const IndexBufferPtr& buffer, std::uint32_t base_vertex_index) override {
    indices_ = buffer;
    base_vertex_ = base_vertex_index;
    return S_OK;
  }

  Status set_viewport(const Viewport& viewport) override {
    if (viewport.width == 0 || viewport.height == 0 || viewport.x + viewport.width > target_width_ ||
        viewport.y + viewport.height > target_height_ || viewport.min_z < 0.0f || viewport.max_z > 1.0f ||
        viewport.min_z > viewport.max_z) {
      return D3DERR_INVALIDCALL;
    }
    viewport_ = viewport;
    return S_OK;
  }
  Status get_viewport(Viewport& viewport) override {
    viewport = viewport_;
    return S_OK;
  }

  void set_gamma_ramp(std::uint32_t, const GammaRamp& ramp) override {
    gamma_ = ramp;
    const bool offscreen = std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "offscreen") == 0;
    if (!offscreen && !parameters_.windowed &&
        SDL_SetWindowGammaRamp(window_, ramp.red.data(), ramp.green.data(), ramp.blue.data()) == 0) {
      software_gamma_ = false;
    } else {
      software_gamma_ = true;
    }
  }
  void get_gamma_ramp(GammaRamp& ramp) override { ramp = gamma_; }

  Status get_device_caps(DeviceCaps& caps) override {
    caps = caps_;
    return S_OK;
  }

  // ---------------------------------------------------------------- resources
  Status create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                              VertexBufferPtr& out) override {
    out.reset();
    if (length == 0) return D3DERR_INVALIDCALL;
    try {
      out = std::make_shared<VertexBuffer>(length, usage, fvf, pool);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  Status create_index_buffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             IndexBufferPtr& out) override {
    out.reset();
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    try {
      out = std::make_shared<IndexBuffer>(length, usage, format, pool);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  Status create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, TexturePtr& out) override {
    out.reset();
    if (width == 0 || height == 0 || width > caps_.max_texture_width || height > caps_.max_texture_height ||
        !supports_texture_format(format)) {
      return D3DERR_INVALIDCALL;
    }
    life_->make_current();
    while (glGetError() != GL_NO_ERROR) {
    }
    auto texture = std::make_shared<GlTexture>(life_, width, height, levels, format, pool, usage);
    if (glGetError() != GL_NO_ERROR) return D3DERR_OUTOFVIDEOMEMORY;
    out = std::move(texture);
    return S_OK;
  }

  bool supports_texture_format(Format format) override {
    if (gl_format_of(format).internal_format == 0) return false;
    switch (format) {
      case D3DFMT_DXT1:
      case D3DFMT_DXT2:
      case D3DFMT_DXT3:
      case D3DFMT_DXT4:
      case D3DFMT_DXT5: return has_s3tc();
      default: return true;
    }
  }

  // ---------------------------------------------------------------- drawing
  Status draw_primitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t primitive_count) override {
    if (!stream_ || stream_stride_ == 0) return D3DERR_INVALIDCALL;
    const std::uint32_t count = vertex_count_for(type, primitive_count);
    if (count == 0) return primitive_count == 0 ? S_OK : D3DERR_INVALIDCALL;
    const std::uint64_t end = (std::uint64_t{start_vertex} + count) * stream_stride_;
    if (end > stream_->length() || !stride_fits(stream_stride_)) return D3DERR_INVALIDCALL;
    return draw(type, count, stream_->data() + std::size_t{start_vertex} * stream_stride_, stream_stride_,
                nullptr, 0, 0, count);
  }

  Status draw_indexed_primitive(PrimitiveType type, std::uint32_t min_index, std::uint32_t vertex_count,
                                std::uint32_t start_index, std::uint32_t primitive_count) override {
    if (!stream_ || !indices_ || stream_stride_ == 0) return D3DERR_INVALIDCALL;
    const std::uint32_t count = vertex_count_for(type, primitive_count);
    if (count == 0) return primitive_count == 0 ? S_OK : D3DERR_INVALIDCALL;
    const std::uint32_t index_size = indices_->format() == D3DFMT_INDEX32 ? 4 : 2;
    if ((std::uint64_t{start_index} + count) * index_size > indices_->length()) return D3DERR_INVALIDCALL;
    const std::uint64_t vertex_end = std::uint64_t{base_vertex_} + min_index + vertex_count;
    if (vertex_end * stream_stride_ > stream_->length() || !stride_fits(stream_stride_)) return D3DERR_INVALIDCALL;
    return draw(type, count, stream_->data() + std::size_t{base_vertex_} * stream_stride_, stream_stride_,
                indices_->data() + std::size_t{start_index} * index_size, index_size, min_index, vertex_count);
  }

  Status draw_primitive_up(PrimitiveType type, std::uint32_t primitive_count, const void* vertices,
                           std::uint32_t stride) override {
    if (vertices == nullptr || stride == 0 || !stride_fits(stride)) return D3DERR_INVALIDCALL;
    const std::uint32_t count = vertex_count_for(type, primitive_count);
    if (count == 0) return primitive_count == 0 ? S_OK : D3DERR_INVALIDCALL;
    const Status s = draw(type, count, static_cast<const std::uint8_t*>(vertices), stride, nullptr, 0, 0, count);
    stream_.reset();  // Direct3D unsets stream 0 after a draw from user memory
    return s;
  }

  Status draw_indexed_primitive_up(PrimitiveType type, std::uint32_t min_index, std::uint32_t vertex_count,
                                   std::uint32_t primitive_count, const void* indices, Format index_format,
                                   const void* vertices, std::uint32_t stride) override {
    if (vertices == nullptr || indices == nullptr || stride == 0 || !stride_fits(stride) ||
        (index_format != D3DFMT_INDEX16 && index_format != D3DFMT_INDEX32)) {
      return D3DERR_INVALIDCALL;
    }
    const std::uint32_t count = vertex_count_for(type, primitive_count);
    if (count == 0) return primitive_count == 0 ? S_OK : D3DERR_INVALIDCALL;
    const Status s = draw(type, count, static_cast<const std::uint8_t*>(vertices), stride,
                          static_cast<const std::uint8_t*>(indices), index_format == D3DFMT_INDEX32 ? 4 : 2,
                          min_index, vertex_count);
    stream_.reset();
    indices_.reset();
    return s;
  }

  void simulate_device_loss(int lost_polls) override {
    lost_ = true;
    lost_polls_ = std::max(lost_polls, 0);
  }

  Status read_back_buffer(Image& out, bool with_gamma) override {
    life_->make_current();
    resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    Image picture(target_width_, target_height_);
    glReadPixels(0, 0, static_cast<GLsizei>(target_width_), static_cast<GLsizei>(target_height_), GL_RGBA,
                 GL_UNSIGNED_BYTE, picture.rgba.data());
    // OpenGL's rows run bottom to top.
    const std::size_t row = std::size_t{target_width_} * 4;
    out = Image(target_width_, target_height_);
    for (std::uint32_t y = 0; y < target_height_; ++y) {
      std::memcpy(&out.rgba[y * row], &picture.rgba[(target_height_ - 1 - y) * row], row);
    }
    const bool has_alpha = parameters_.back_buffer_format == D3DFMT_A8R8G8B8 ||
                           parameters_.back_buffer_format == D3DFMT_A1R5G5B5;
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
      if (with_gamma) {
        out.rgba[i] = static_cast<std::uint8_t>(gamma_.red[out.rgba[i]] >> 8);
        out.rgba[i + 1] = static_cast<std::uint8_t>(gamma_.green[out.rgba[i + 1]] >> 8);
        out.rgba[i + 2] = static_cast<std::uint8_t>(gamma_.blue[out.rgba[i + 2]] >> 8);
      }
      if (!has_alpha) out.rgba[i + 3] = 255;
    }
    return S_OK;
  }

 private:
  struct LightSlot {
    Light light;
    bool enabled = false;
  };

  static bool stride_fits(std::uint32_t stride) { return stride <= 1024; }

  bool has_s3tc() {
    if (s3tc_ < 0) {
      life_->make_current();
      s3tc_ = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") ? 1 : 0;
    }
    return s3tc_ == 1;
  }

  Matrix4* transform_slot(TransformState state) {
    if (state == D3DTS_VIEW) return &view_;
    if (state == D3DTS_PROJECTION) return &projection_;
    if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) return &texture_matrix_[state - D3DTS_TEXTURE0];
    if (state >= D3DTS_WORLD && state < D3DTS_WORLD + world_.size()) return &world_[state - D3DTS_WORLD];
    return nullptr;
  }

  void set_defaults() {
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
    viewport_ = Viewport{0, 0, target_width_, target_height_, 0.0f, 1.0f};
  }

  // ---------------------------------------------------------------- targets
  void release_targets() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolve_fbo_ && resolve_fbo_ != fbo_) glDeleteFramebuffers(1, &resolve_fbo_);
    if (color_rb_) glDeleteRenderbuffers(1, &color_rb_);
    if (depth_rb_) glDeleteRenderbuffers(1, &depth_rb_);
    if (resolve_texture_) glDeleteTextures(1, &resolve_texture_);
    fbo_ = resolve_fbo_ = color_rb_ = depth_rb_ = resolve_texture_ = 0;
  }

  bool apply_parameters(std::string* error) {
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &ww, &wh);
    if (parameters_.back_buffer_width == 0) parameters_.back_buffer_width = static_cast<std::uint32_t>(std::max(ww, 1));
    if (parameters_.back_buffer_height == 0) parameters_.back_buffer_height = static_cast<std::uint32_t>(std::max(wh, 1));
    if (parameters_.back_buffer_format == D3DFMT_UNKNOWN) parameters_.back_buffer_format = D3DFMT_X8R8G8B8;
    if (parameters_.back_buffer_count == 0) parameters_.back_buffer_count = 1;
    SDL_GL_SetSwapInterval(parameters_.full_screen_presentation_interval == 0x80000000u ? 0 : 1);

    release_targets();
    target_width_ = parameters_.back_buffer_width;
    target_height_ = parameters_.back_buffer_height;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
    if (target_width_ > static_cast<std::uint32_t>(max_size) || target_height_ > static_cast<std::uint32_t>(max_size)) {
      if (error) *error = "back buffer larger than the OpenGL stack allows";
      return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLsizei w = static_cast<GLsizei>(target_width_), h = static_cast<GLsizei>(target_height_);
    const GLsizei samples = parameters_.multisample_type >= 2 ? static_cast<GLsizei>(parameters_.multisample_type) : 0;
    GLenum color_format = GL_RGB8;
    switch (parameters_.back_buffer_format) {
      case D3DFMT_A8R8G8B8: color_format = GL_RGBA8; break;
      case D3DFMT_R5G6B5: color_format = GL_RGB565; break;
      case D3DFMT_X1R5G5B5: color_format = GL_RGB5; break;
      case D3DFMT_A1R5G5B5: color_format = GL_RGB5_A1; break;
      default: color_format = GL_RGB8; break;
    }
    GLenum depth_format = GL_DEPTH_COMPONENT24;
    switch (parameters_.auto_depth_stencil_format) {
      case D3DFMT_D16: depth_format = GL_DEPTH_COMPONENT16; break;
      case D3DFMT_D32: depth_format = GL_DEPTH_COMPONENT32; break;
      case D3DFMT_D24S8: depth_format = GL_DEPTH24_STENCIL8; break;
      default: depth_format = GL_DEPTH_COMPONENT24; break;
    }
    // The render target (possibly multisampled) ...
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_rb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, color_format, w, h);
    if (glGetError() != GL_NO_ERROR) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGB8, w, h);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb_);
    if (parameters_.enable_auto_depth_stencil) {
      glGenRenderbuffers(1, &depth_rb_);
      glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth_format, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth_format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                                     : GL_DEPTH_ATTACHMENT,
                                GL_RENDERBUFFER, depth_rb_);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
      if (error) *error = "the back buffer cannot be made with these formats";
      release_targets();
      return false;
    }
    // ... and the single-sampled picture that is shown and read back.
    glGenTextures(1, &resolve_texture_);
    glBindTexture(GL_TEXTURE_2D, resolve_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &resolve_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolve_texture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      if (error) *error = "the picture buffer cannot be made";
      release_targets();
      return false;
    }
    bind_target();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (parameters_.enable_auto_depth_stencil ? GL_DEPTH_BUFFER_BIT : 0));
    return true;
  }

  void bind_target() { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

  void resolve() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_);
    glDisable(GL_SCISSOR_TEST);
    const GLint w = static_cast<GLint>(target_width_), h = static_cast<GLint>(target_height_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  bool ensure_gamma_program() {
    if (gamma_program_ == 0 && !gamma_program_failed_) {
      auto compile = [](GLenum type, const char* source) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
          glDeleteShader(s);
          return 0u;
        }
        return s;
      };
      GLuint vs = compile(GL_VERTEX_SHADER, kGammaVertexShader);
      GLuint fs = compile(GL_FRAGMENT_SHADER, kGammaFragmentShader);
      if (vs != 0 && fs != 0) {
        gamma_program_ = glCreateProgram();
        glAttachShader(gamma_program_, vs);
        glAttachShader(gamma_program_, fs);
        glLinkProgram(gamma_program_);
        GLint ok = 0;
        glGetProgramiv(gamma_program_, GL_LINK_STATUS, &ok);
        if (!ok) {
          glDeleteProgram(gamma_program_);
          gamma_program_ = 0;
        }
      }
      if (vs) glDeleteShader(vs);
      if (fs) glDeleteShader(fs);
      gamma_program_failed_ = gamma_program_ == 0;
    }
    return gamma_program_ != 0;
  }

  void draw_through_ramp(int dw, int dh) {
    std::array<std::uint8_t, 256 * 3> ramp{};
    for (int i = 0; i < 256; ++i) {
      ramp[3 * i] = static_cast<std::uint8_t>(gamma_.red[i] >> 8);
      ramp[3 * i + 1] = static_cast<std::uint8_t>(gamma_.green[i] >> 8);
      ramp[3 * i + 2] = static_cast<std::uint8_t>(gamma_.blue[i] >> 8);
    }
    if (ramp_texture_ == 0) glGenTextures(1, &ramp_texture_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, ramp.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolve_texture_);
    glUseProgram(gamma_program_);
    glUniform1i(glGetUniformLocation(gamma_program_, "picture"), 0);
    glUniform1i(glGetUniformLocation(gamma_program_, "ramp"), 1);
    glViewport(0, 0, dw, dh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_CLIP_PLANE0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glBegin(GL_TRIANGLE_STRIP);
    glMultiTexCoord2f(GL_TEXTURE0, 0, 0);
    glVertex4f(-1, -1, 0.5f, 1);
    glMultiTexCoord2f(GL_TEXTURE0, 1, 0);
    glVertex4f(1, -1, 0.5f, 1);
    glMultiTexCoord2f(GL_TEXTURE0, 0, 1);
    glVertex4f(-1, 1, 0.5f, 1);
    glMultiTexCoord2f(GL_TEXTURE0, 1, 1);
    glVertex4f(1, 1, 0.5f, 1);
    glEnd();
    glUseProgram(0);
  }

  // ---------------------------------------------------------------- drawing
  // Vertices run from `vertices` (vertex 0) with `stride`; with indices, the
  // indices refer to vertices min_index ... min_index + vertex_count - 1.
  Status draw(PrimitiveType type, std::uint32_t count, const std::uint8_t* vertices, std::uint32_t stride,
              const std::uint8_t* indices, std::uint32_t index_size, std::uint32_t min_index,
              std::uint32_t vertex_count) {
    if (lost_) return S_OK;
    const VertexLayout layout = layout_of(fvf_);
    if ((fvf_ & D3DFVF_POSITION_MASK) == 0 || layout.stride > stride) return D3DERR_INVALIDCALL;
    // Indices outside the declared range would read past the caller's vertices.
    if (indices != nullptr) {
      for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t index = 0;
        if (index_size == 2) {
          std::uint16_t v;
          std::memcpy(&v, indices + 2 * i, 2);
          index = v;
        } else {
          std::memcpy(&index, indices + 4 * i, 4);
        }
        if (index < min_index || index - min_index >= vertex_count) return D3DERR_INVALIDCALL;
      }
    }
    life_->make_current();
    bind_target();
    const std::uint32_t first = indices ? min_index : 0;
    const std::uint32_t used = indices ? vertex_count : count;
    const std::uint8_t* base = vertices + std::size_t{first} * stride;

    const std::uint32_t blend = std::min(render_states_[D3DRS_VERTEXBLEND], 3u);
    const bool software_blend = !layout.pretransformed && blend > 0;
    // Positions (and normals) computed here rather than by OpenGL.
    std::vector<float> positions;
    std::vector<float> normals;
    if (layout.pretransformed) {
      positions.resize(std::size_t{used} * 4);
      const float vx = static_cast<float>(viewport_.x), vy = static_cast<float>(viewport_.y);
      const float vw = static_cast<float>(viewport_.width), vh = static_cast<float>(viewport_.height);
      for (std::uint32_t i = 0; i < used; ++i) {
        float p[4];
        std::memcpy(p, base + std::size_t{i} * stride, 16);
        const float w = (p[3] != 0.0f && std::isfinite(p[3])) ? 1.0f / p[3] : 1.0f;
        const float x = 2.0f * (p[0] - vx) / vw - 1.0f;
        const float y = 1.0f - 2.0f * (p[1] - vy) / vh;
        const float z = has_clip_control_ ? p[2] : 2.0f * p[2] - 1.0f;
        positions[4 * i] = x * w;
        positions[4 * i + 1] = y * w;
        positions[4 * i + 2] = z * w;
        positions[4 * i + 3] = w;
      }
    } else if (software_blend) {
      blend_vertices(layout, base, stride, used, blend, positions, normals);
    }

    apply_render_states(layout.pretransformed);
    apply_transforms(layout.pretransformed, software_blend);
    const bool lit = !layout.pretransformed && render_states_[D3DRS_LIGHTING] != 0;
    apply_lighting(lit, layout);

    // Vertex arrays.
    glEnableClientState(GL_VERTEX_ARRAY);
    if (layout.pretransformed) {
      glVertexPointer(4, GL_FLOAT, 0, positions.data());
    } else if (software_blend) {
      glVertexPointer(3, GL_FLOAT, 0, positions.data());
    } else {
      glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
    }
    if (layout.normal >= 0 && !layout.pretransformed) {
      glEnableClientState(GL_NORMAL_ARRAY);
      if (software_blend) {
        glNormalPointer(GL_FLOAT, 0, normals.data());
      } else {
        glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), base + layout.normal);
      }
    } else {
      glDisableClientState(GL_NORMAL_ARRAY);
      glNormal3f(0, 0, 0);
    }
    const bool vertex_colour = layout.diffuse >= 0 && (!lit || color_material_active(layout));
    if (vertex_colour) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), base + layout.diffuse);
    } else {
      glDisableClientState(GL_COLOR_ARRAY);
      glColor4f(1, 1, 1, 1);
    }
    apply_texture_stages(layout, base, stride);

    const GLenum mode = gl_primitive(type);
    if (indices == nullptr) {
      glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    } else {
      // Rebase the indices onto the first used vertex.
      if (index_size == 2) {
        std::vector<std::uint16_t> rebased(count);
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint16_t v;
          std::memcpy(&v, indices + 2 * i, 2);
          rebased[i] = static_cast<std::uint16_t>(v - min_index);
        }
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, rebased.data());
      } else {
        std::vector<std::uint32_t> rebased(count);
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint32_t v;
          std::memcpy(&v, indices + 4 * i, 4);
          rebased[i] = v - min_index;
        }
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT, rebased.data());
      }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    for (std::uint32_t s = 0; s < max_stages_; ++s) {
      glClientActiveTexture(GL_TEXTURE0 + s);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    return S_OK;
  }

  // Vertex blending in software: position and normal blended from world
  // matrices 0 ... blend with the vertex's weights (the last weight is one
  // minus the others), into world space.
  void blend_vertices(const VertexLayout& layout, const std::uint8_t* base, std::uint32_t stride,
                      std::uint32_t used, std::uint32_t blend, std::vector<float>& positions,
                      std::vector<float>& normals) {
    positions.resize(std::size_t{used} * 3);
    if (layout.normal >= 0) normals.resize(std::size_t{used} * 3);
    const std::uint32_t weights_read = std::min(blend, layout.weights);
    for (std::uint32_t i = 0; i < used; ++i) {
      const std::uint8_t* v = base + std::size_t{i} * stride;
      float p[3];
      std::memcpy(p, v, 12);
      float w[4] = {0, 0, 0, 0};
      float sum = 0.0f;
      for (std::uint32_t k = 0; k < weights_read; ++k) {
        std::memcpy(&w[k], v + 12 + 4 * k, 4);
        sum += w[k];
      }
      w[weights_read] = 1.0f - sum;
      float n[3] = {0, 0, 0};
      if (layout.normal >= 0) std::memcpy(n, v + layout.normal, 12);
      float op[3] = {0, 0, 0}, on[3] = {0, 0, 0};
      for (std::uint32_t k = 0; k <= weights_read; ++k) {
        const float* m = world_[k].m;
        for (int c = 0; c < 3; ++c) {
          op[c] += w[k] * (p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c]);
          on[c] += w[k] * (n[0] * m[c] + n[1] * m[4 + c] + n[2] * m[8 + c]);
        }
      }
      std::memcpy(&positions[3 * i], op, 12);
      if (layout.normal >= 0) std::memcpy(&normals[3 * i], on, 12);
    }
  }

  void apply_render_states(bool pretransformed) {
    const auto& rs = render_states_;
    const bool z = rs[D3DRS_ZENABLE] != D3DZB_FALSE && parameters_.enable_auto_depth_stencil;
    if (z) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(gl_compare(rs[D3DRS_ZFUNC]));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
      glEnable(GL_BLEND);
      std::uint32_t src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
      if (src == D3DBLEND_BOTHSRCALPHA) {
        src = D3DBLEND_SRCALPHA;
        dst = D3DBLEND_INVSRCALPHA;
      } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        src = D3DBLEND_INVSRCALPHA;
        dst = D3DBLEND_SRCALPHA;
      }
      glBlendFunc(gl_blend(src), gl_blend(dst));
    } else {
      glDisable(GL_BLEND);
    }
    if (rs[D3DRS_ALPHATESTENABLE]) {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(gl_compare(rs[D3DRS_ALPHAFUNC]), static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    } else {
      glDisable(GL_ALPHA_TEST);
    }
    // Cull modes name the winding as seen on the screen.
    switch (rs[D3DRS_CULLMODE]) {
      case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
      case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        break;
      default: glDisable(GL_CULL_FACE); break;
    }
    switch (rs[D3DRS_FILLMODE]) {
      case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
      case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
      default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    if (rs[D3DRS_DITHERENABLE]) glEnable(GL_DITHER); else glDisable(GL_DITHER);
    glDisable(GL_FOG);
    if (rs[D3DRS_MULTISAMPLEANTIALIAS]) glEnable(GL_MULTISAMPLE); else glDisable(GL_MULTISAMPLE);
    glViewport(static_cast<GLint>(viewport_.x),
               static_cast<GLint>(target_height_) - static_cast<GLint>(viewport_.y + viewport_.height),
               static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
    if (has_clip_control_) {
      glDepthRange(viewport_.min_z, viewport_.max_z);
    } else {
      glDepthRange(viewport_.min_z, viewport_.max_z);
    }
    // User clip planes live in world space: specified while the modelview holds the view.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view_.m);
    for (std::uint32_t i = 0; i < clip_planes_.size(); ++i) {
      const GLenum plane = GL_CLIP_PLANE0 + i;
      if (!pretransformed && (rs[D3DRS_CLIPPLANEENABLE] & (1u << i))) {
        const GLdouble eq[4] = {clip_planes_[i][0], clip_planes_[i][1], clip_planes_[i][2], clip_planes_[i][3]};
        glClipPlane(plane, eq);
        glEnable(plane);
      } else {
        glDisable(plane);
      }
    }
  }

  void apply_transforms(bool pretransformed, bool software_blend) {
    glMatrixMode(GL_PROJECTION);
    if (pretransformed) {
      glLoadIdentity();
    } else if (has_clip_control_) {
      glLoadMatrixf(projection_.m);
    } else {
      // Depth 0..w to OpenGL's -w..w: z' = 2z - w.
      Matrix4 fix;
      fix.m[10] = 2.0f;
      fix.m[14] = -1.0f;
      const Matrix4 p = multiply(projection_, fix);
      glLoadMatrixf(p.m);
    }
    glMatrixMode(GL_MODELVIEW);
    if (pretransformed) {
      glLoadIdentity();
    } else if (software_blend) {
      glLoadMatrixf(view_.m);
    } else {
      const Matrix4 mv = multiply(world_[0], view_);
      glLoadMatrixf(mv.m);
    }
  }

  bool color_material_active(const VertexLayout& layout) const {
    return render_states_[D3DRS_COLORVERTEX] != 0 && layout.diffuse >= 0 &&
           (render_states_[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1 ||
            render_states_[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1 ||
            render_states_[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1);
  }

  void apply_lighting(bool lit, const VertexLayout& layout) {
    if (!lit) {
      glDisable(GL_LIGHTING);
      glDisable(GL_COLOR_MATERIAL);
      glDisable(GL_COLOR_SUM);
      glDisable(GL_NORMALIZE);
      return;
    }
    glEnable(GL_LIGHTING);
    const auto& rs = render_states_;
    if (rs[D3DRS_NORMALIZENORMALS]) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);
    float ambient[4];
    color_to_floats(rs[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? 1 : 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);

    float c[4];
    value_to_floats(material_.diffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    value_to_floats(material_.ambient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    value_to_floats(material_.emissive, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    if (specular) {
      value_to_floats(material_.specular, c);
    } else {
      c[0] = c[1] = c[2] = c[3] = 0.0f;
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));

    if (color_material_active(layout)) {
      const bool diffuse = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
      const bool ambient_src = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
      GLenum which = GL_DIFFUSE;
      if (diffuse && ambient_src) which = GL_AMBIENT_AND_DIFFUSE;
      else if (ambient_src) which = GL_AMBIENT;
      else if (!diffuse) which = GL_EMISSION;
      glColorMaterial(GL_FRONT_AND_BACK, which);
      glEnable(GL_COLOR_MATERIAL);
    } else {
      glDisable(GL_COLOR_MATERIAL);
    }

    // Lights are given in world space: specify them while the modelview holds the view.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(view_.m);
    GLenum gl_light = GL_LIGHT0;
    for (const auto& [index, slot] : lights_) {
      (void)index;
      if (!slot.enabled || gl_light > GL_LIGHT7) continue;
      const Light& l = slot.light;
      glEnable(gl_light);
      value_to_floats(l.diffuse, c);
      glLightfv(gl_light, GL_DIFFUSE, c);
      value_to_floats(l.ambient, c);
      glLightfv(gl_light, GL_AMBIENT, c);
      value_to_floats(l.specular, c);
      glLightfv(gl_light, GL_SPECULAR, c);
      if (l.type == D3DLIGHT_DIRECTIONAL) {
        const float towards[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
        glLightfv(gl_light, GL_POSITION, towards);
        glLightf(gl_light, GL_SPOT_CUTOFF, 180.0f);
        glLightf(gl_light, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(gl_light, GL_LINEAR_ATTENUATION, 0.0f);
        glLightf(gl_light, GL_QUADRATIC_ATTENUATION, 0.0f);
      } else {
        const float position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
        glLightfv(gl_light, GL_POSITION, position);
        const float a0 = (l.attenuation0 == 0 && l.attenuation1 == 0 && l.attenuation2 == 0) ? 1.0f : l.attenuation0;
        glLightf(gl_light, GL_CONSTANT_ATTENUATION, a0);
        glLightf(gl_light, GL_LINEAR_ATTENUATION, l.attenuation1);
        glLightf(gl_light, GL_QUADRATIC_ATTENUATION, l.attenuation2);
        if (l.type == D3DLIGHT_SPOT) {
          const float dir[3] = {l.direction.x, l.direction.y, l.direction.z};
          glLightfv(gl_light, GL_SPOT_DIRECTION, dir);
          glLightf(gl_light, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f));
          glLightf(gl_light, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
        } else {
          glLightf(gl_light, GL_SPOT_CUTOFF, 180.0f);
        }
      }
      ++gl_light;
    }
    for (; gl_light <= GL_LIGHT7; ++gl_light) glDisable(gl_light);
    glPopMatrix();
  }

  // One combiner source for a Direct3D argument.
  void combiner_source(GLenum source_slot, GLenum operand_slot, std::uint32_t arg, std::uint32_t stage,
                       bool alpha) {
    GLenum source = GL_PRIMARY_COLOR;
    switch (arg & D3DTA_SELECTMASK) {
      case D3DTA_DIFFUSE: source = GL_PRIMARY_COLOR; break;
      case D3DTA_CURRENT: source = stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS; break;
      case D3DTA_TEXTURE: source = GL_TEXTURE; break;
      case D3DTA_TFACTOR: source = GL_CONSTANT; break;
      default: source = GL_PRIMARY_COLOR; break;
    }
    glTexEnvi(GL_TEXTURE_ENV, source_slot, static_cast<GLint>(source));
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    GLenum operand;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE)) {
      operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    } else {
      operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }
    glTexEnvi(GL_TEXTURE_ENV, operand_slot, static_cast<GLint>(operand));
  }

  void combiner(std::uint32_t stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, bool alpha) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLenum src[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    const GLenum src_a[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    const GLenum opd[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    const GLenum opd_a[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    const GLenum* s = alpha ? src_a : src;
    const GLenum* o = alpha ? opd_a : opd;
    float factor = 1.0f;
    GLenum mode = GL_MODULATE;
    std::uint32_t a0 = arg1, a1 = arg2, a2 = D3DTA_CURRENT;
    bool third = false;
    switch (op) {
      case D3DTOP_DISABLE:  // alpha only: pass the current value on
        mode = GL_REPLACE;
        a0 = D3DTA_CURRENT;
        break;
      case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
      case D3DTOP_SELECTARG2: mode = GL_REPLACE; a0 = arg2; break;
      case D3DTOP_MODULATE: mode = GL_MODULATE; break;
      case D3DTOP_MODULATE2X: mode = GL_MODULATE; factor = 2.0f; break;
      case D3DTOP_MODULATE4X: mode = GL_MODULATE; factor = 4.0f; break;
      case D3DTOP_ADD: mode = GL_ADD; break;
      case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
      case D3DTOP_ADDSIGNED2X: mode = GL_ADD_SIGNED; factor = 2.0f; break;
      case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
      case D3DTOP_BLENDDIFFUSEALPHA: mode = GL_INTERPOLATE; a2 = D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE; third = true; break;
      case D3DTOP_BLENDTEXTUREALPHA: mode = GL_INTERPOLATE; a2 = D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE; third = true; break;
      case D3DTOP_BLENDFACTORALPHA: mode = GL_INTERPOLATE; a2 = D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE; third = true; break;
      case D3DTOP_BLENDCURRENTALPHA: mode = GL_INTERPOLATE; a2 = D3DTA_CURRENT | D3DTA_ALPHAREPLICATE; third = true; break;
      default: mode = GL_MODULATE; break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
    combiner_source(s[0], o[0], a0, stage, alpha);
    combiner_source(s[1], o[1], a1, stage, alpha);
    if (third) combiner_source(s[2], o[2], a2, stage, alpha);
  }

  void apply_texture_stages(const VertexLayout& layout, const std::uint8_t* base, std::uint32_t stride) {
    bool disabled = false;
    float factor[4];
    color_to_floats(render_states_[D3DRS_TEXTUREFACTOR], factor);
    for (std::uint32_t s = 0; s < max_stages_; ++s) {
      const auto& t = stage_states_[s];
      glActiveTexture(GL_TEXTURE0 + s);
      glClientActiveTexture(GL_TEXTURE0 + s);
      if (disabled || t[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
        disabled = true;
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        continue;
      }
      glEnable(GL_TEXTURE_2D);
      const auto* texture = static_cast<const GlTexture*>(textures_[s].get());
      glBindTexture(GL_TEXTURE_2D, texture ? texture->name() : white_texture_);
      if (texture) {
        const bool mag_linear = t[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
        const bool min_linear = t[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
        GLenum min_filter = min_linear ? GL_LINEAR : GL_NEAREST;
        if (texture->level_count() > 1) {
          if (t[D3DTSS_MIPFILTER] == D3DTEXF_POINT) min_filter = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
          if (t[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR) min_filter = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min_filter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(gl_address(t[D3DTSS_ADDRESSU])));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(gl_address(t[D3DTSS_ADDRESSV])));
        float border[4];
        color_to_floats(t[D3DTSS_BORDERCOLOR], border);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
      }
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
      combiner(s, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], false);
      combiner(s, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], true);

      // Texture coordinates: a set of the vertex, or generated from the camera-space vertex.
      const std::uint32_t index = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      const std::uint32_t generate = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glDisable(GL_TEXTURE_GEN_R);
      glDisable(GL_TEXTURE_GEN_Q);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      int input_size = 2;
      if (generate != D3DTSS_TCI_PASSTHRU && !layout.pretransformed) {
        GLint mode = GL_NORMAL_MAP;
        if (generate == D3DTSS_TCI_CAMERASPACEPOSITION) mode = GL_EYE_LINEAR;
        if (generate == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) mode = GL_REFLECTION_MAP;
        if (mode == GL_EYE_LINEAR) {
          glMatrixMode(GL_MODELVIEW);
          glPushMatrix();
          glLoadIdentity();
          const float ps[4] = {1, 0, 0, 0}, pt[4] = {0, 1, 0, 0}, pr[4] = {0, 0, 1, 0};
          glTexGenfv(GL_S, GL_EYE_PLANE, ps);
          glTexGenfv(GL_T, GL_EYE_PLANE, pt);
          glTexGenfv(GL_R, GL_EYE_PLANE, pr);
          glPopMatrix();
        }
        for (GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        input_size = 3;
      } else if (index < layout.tex_sets) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(layout.tex_size[index], GL_FLOAT, static_cast<GLsizei>(stride), base + layout.tex_offset[index]);
        input_size = layout.tex_size[index];
      } else {
        glMultiTexCoord4f(GL_TEXTURE0 + s, 0, 0, 0, 1);
      }
      glMatrixMode(GL_TEXTURE);
      const std::uint32_t flags = t[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
      if (flags == D3DTTFF_DISABLE || layout.pretransformed) {
        glLoadIdentity();
      } else {
        Matrix4 m = texture_matrix_[s];
        if (input_size == 2) {
          // Direct3D feeds two coordinates as (u, v, 1, 0): the third row is the translation.
          Matrix4 g = m;
          for (int c = 0; c < 4; ++c) {
            g.m[12 + c] = m.m[8 + c];
            g.m[8 + c] = 0.0f;
          }
          m = g;
        }
        glLoadMatrixf(m.m);
      }
      glMatrixMode(GL_MODELVIEW);
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
  }

  SDL_Window* window_;
  std::shared_ptr<ContextLife> life_;
  PresentParameters parameters_;
  DeviceCaps caps_;
  bool has_clip_control_ = false;
  int s3tc_ = -1;
  std::uint32_t max_stages_ = 1;

  GLuint fbo_ = 0, resolve_fbo_ = 0, color_rb_ = 0, depth_rb_ = 0, resolve_texture_ = 0;
  GLuint white_texture_ = 0, ramp_texture_ = 0, gamma_program_ = 0;
  bool gamma_program_failed_ = false;
  std::uint32_t target_width_ = 0, target_height_ = 0;

  std::array<std::uint32_t, kRenderStateCount> render_states_{};
  std::array<std::array<std::uint32_t, kTextureStageStateCount>, kMaxTextureStages> stage_states_{};
  std::array<Matrix4, 4> world_{};
  Matrix4 view_, projection_;
  std::array<Matrix4, kMaxTextureStages> texture_matrix_{};
  Material material_;
  std::map<std::uint32_t, LightSlot> lights_;
  std::array<std::array<float, 4>, 6> clip_planes_{};
  std::array<TexturePtr, kMaxTextureStages> textures_{};
  std::uint32_t fvf_ = 0;
  VertexBufferPtr stream_;
  std::uint32_t stream_stride_ = 0;
  IndexBufferPtr indices_;
  std::uint32_t base_vertex_ = 0;
  Viewport viewport_;
  GammaRamp gamma_;
  bool software_gamma_ = true;
  bool in_scene_ = false;
  bool lost_ = false;
  int lost_polls_ = 0;
};

}  // namespace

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
  auto life = std::make_shared<ContextLife>();
  life->window = options.window;
  life->context = context;
  auto device = std::make_unique<GlDevice>(options, life);
  if (!device->initialise(error)) return nullptr;
  return device;
}

}  // namespace mossvale
