#pragma once
// Inside the OpenGL device: the class and what its files share. Only the
// gl_device*.cpp files include this header.
//
//   gl_device.cpp           creation, frame control, state setters, resources
//   gl_device_state.cpp     render states, transforms and lights applied to OpenGL
//   gl_device_draw.cpp      the draw calls: checks, vertex arrays, software blending
//   gl_device_targets.cpp   the back buffer, clear, present, gamma pass, read back
//   gl_device_layers.cpp    render-target textures, kept frames and the layer added to them
//   gl_device_textures.cpp  textures, their formats and the texture stages
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/gl_device.h"
#include "platform/frame_pacing.h"

namespace mossvale::gl {

struct ContextLife {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool alive = true;
  void make_current() const {
    if (alive && SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
  }
};

// The OpenGL internal format of a Direct3D texture format; 0 when there is none.
GLint texture_internal_format(Format format);

class GlTexture final : public Texture {
 public:
  GlTexture(std::shared_ptr<ContextLife> life, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
            Format format, Pool pool, std::uint32_t usage);
  ~GlTexture() override;
  Status set_level(std::uint32_t level, const Image& pixels) override;
  bool get_level(std::uint32_t, Image&) const override { return false; }
  GLuint name() const { return name_; }
  const ContextLife* life() const { return life_.get(); }
  // A render-target texture's framebuffer: its first level, with a depth
  // buffer of its size. Made on first use; 0 when OpenGL refused.
  GLuint target_framebuffer();

 private:
  std::shared_ptr<ContextLife> life_;
  GLuint name_ = 0;
  GLuint target_fbo_ = 0, target_depth_ = 0;
};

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
VertexLayout layout_of(std::uint32_t fvf);

void color_to_floats(Color c, float out[4]);
// A program of a vertex and a fragment shader; 0 when either fails.
GLuint link_program(const char* vertex, const char* fragment);
// OpenGL storage formats of the back buffer's colour and depth formats.
GLenum color_format_of(Format format);
GLenum depth_format_of(Format format);
bool has_alpha(Format format);
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
bool ramp_is_straight(const GammaRamp& ramp);

// What one draw call hands to OpenGL: where its vertices start and how they
// are laid out.
struct DrawInput {
  PrimitiveType type = D3DPT_TRIANGLELIST;
  std::uint32_t count = 0;           // vertices (or indices) drawn
  const std::uint8_t* vertices = nullptr;  // vertex 0
  std::uint32_t stride = 0;
  const std::uint8_t* indices = nullptr;   // null for a non-indexed draw
  std::uint32_t index_size = 0;
  std::uint32_t min_index = 0;       // with indices: they refer to min_index ...
  std::uint32_t vertex_count = 0;    // ... min_index + vertex_count - 1
};

class GlDevice final : public Device {
 public:
  GlDevice(const GlDeviceOptions& options, std::shared_ptr<ContextLife> life);
  ~GlDevice() override;
  bool initialise(std::string* error);

  // ---- frame
  Status test_cooperative_level() override;
  Status reset(PresentParameters& parameters) override;
  Status begin_scene() override;
  Status end_scene() override;
  Status clear(std::uint32_t rect_count, const ClearRect* rects, std::uint32_t flags, Color color, float z,
               std::uint32_t stencil) override;
  Status present() override;
  double self_paced_rate() const { return self_paced_ ? pacer_.rate() : 0.0; }

  // ---- state
  Status set_transform(TransformState state, const Matrix4& matrix) override;
  Status get_transform(TransformState state, Matrix4& matrix) override;
  Status set_render_state(RenderState state, std::uint32_t value) override;
  Status get_render_state(RenderState state, std::uint32_t& value) override;
  Status set_texture_stage_state(std::uint32_t stage, TextureStageState type, std::uint32_t value) override;
  Status get_texture_stage_state(std::uint32_t stage, TextureStageState type, std::uint32_t& value) override;
  Status set_material(const Material& material) override;
  Status get_material(Material& material) override;
  Status set_light(std::uint32_t index, const Light& light) override;
  Status get_light(std::uint32_t index, Light& light) override;
  Status light_enable(std::uint32_t index, bool enable) override;
  Status set_clip_plane(std::uint32_t index, const float plane[4]) override;
  Status set_texture(std::uint32_t stage, const TexturePtr& texture) override;
  Status get_texture(std::uint32_t stage, TexturePtr& texture) override;
  Status set_vertex_shader(std::uint32_t fvf) override;
  Status set_stream_source(std::uint32_t stream, const VertexBufferPtr& buffer, std::uint32_t stride) override;
  Status set_indices(const IndexBufferPtr& buffer, std::uint32_t base_vertex_index) override;
  Status set_viewport(const Viewport& viewport) override;
  Status get_viewport(Viewport& viewport) override;
  void set_gamma_ramp(std::uint32_t flags, const GammaRamp& ramp) override;
  void get_gamma_ramp(GammaRamp& ramp) override { ramp = gamma_; }
  Status get_device_caps(DeviceCaps& caps) override;

  // ---- resources
  Status create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                              VertexBufferPtr& out) override;
  Status create_index_buffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             IndexBufferPtr& out) override;
  Status create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, TexturePtr& out) override;
  bool supports_texture_format(Format format) override;

  // ---- drawing
  Status draw_primitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t primitive_count) override;
  Status draw_indexed_primitive(PrimitiveType type, std::uint32_t min_index, std::uint32_t vertex_count,
                                std::uint32_t start_index, std::uint32_t primitive_count) override;
  Status draw_primitive_up(PrimitiveType type, std::uint32_t primitive_count, const void* vertices,
                           std::uint32_t stride) override;
  Status draw_indexed_primitive_up(PrimitiveType type, std::uint32_t min_index, std::uint32_t vertex_count,
                                   std::uint32_t primitive_count, const void* indices, Format index_format,
                                   const void* vertices, std::uint32_t stride) override;

  // ---- kept frames (gl_device_targets.cpp)
  KeptFramePtr keep_frame() override;
  Status lay_back_frame(const KeptFrame& frame, const Texture* added) override;
  Status set_render_target(const TexturePtr& texture) override;
  void set_screen_layer(const TexturePtr& layer) override;

  // ---- tests and tools
  void simulate_device_loss(int lost_polls) override;
  Status read_back_buffer(Image& out, bool with_gamma) override;

 private:
  struct LightSlot {
    Light light;
    bool enabled = false;
  };

  static bool stride_fits(std::uint32_t stride) { return stride <= 1024; }
  bool has_s3tc();
  Matrix4* transform_slot(TransformState state);
  void set_defaults();

  // ---- targets (gl_device_targets.cpp)
  // The picture is drawn straight into the window's framebuffer unless a
  // multisample resolve, a scaling blit or a gamma pass needs an off-screen one.
  bool needs_offscreen_target() const;
  bool window_framebuffer_fits() const;
  bool apply_parameters(std::string* error);
  void choose_presentation_pace();
  bool make_offscreen_target(std::string* error);
  void release_targets();
  // Moves to the drawing path the present state asks for; with keep_picture
  // the picture drawn so far moves along.
  void choose_target(bool keep_picture);
  void update_alpha_mask();
  // Binds what draws go into: the render-target texture or the back buffer.
  void bind_target() const;
  bool drawing_to_window() const { return fbo_ == 0; }
  // The size of what draws go into now.
  std::uint32_t current_width() const;
  std::uint32_t current_height() const;
  // Drawing into a texture: its rows are stored top first, as Direct3D
  // textures are, so every y is turned over on the way to OpenGL.
  bool upside_down() const { return render_target_ != nullptr; }
  // A clear of the whole back buffer is held back until the next use of it.
  void flush_clear();
  // The kept colour with a layer added, drawn over the whole back buffer.
  bool draw_with_layer(GLuint kept_color, bool kept_upside_down, const GlTexture& added);
  void resolve();
  bool ensure_gamma_program();
  void upload_ramp();
  void draw_through_ramp(int dw, int dh);

  // ---- drawing (gl_device_draw.cpp)
  Status draw(const DrawInput& in);
  bool indices_in_range(const DrawInput& in) const;
  const float* pretransformed_positions(const DrawInput& in, const std::uint8_t* base, std::uint32_t used);
  void blend_vertices(const VertexLayout& layout, const std::uint8_t* base, std::uint32_t stride,
                      std::uint32_t used, std::uint32_t blend);
  void set_vertex_arrays(const VertexLayout& layout, const std::uint8_t* base, std::uint32_t stride,
                         const float* positions, bool software_blend, bool lit);
  void draw_elements(const DrawInput& in);
  void disable_vertex_arrays();

  // ---- state (gl_device_state.cpp)
  void apply_render_states(bool pretransformed);
  void apply_transforms(bool pretransformed, bool software_blend);
  // The projection as OpenGL takes it for a draw with a transform.
  Matrix4 gl_projection() const;
  bool color_material_active(const VertexLayout& layout) const;
  void apply_lighting(bool lit, const VertexLayout& layout);
  void apply_material(const VertexLayout& layout);
  void apply_lights();

  // ---- texture stages (gl_device_textures.cpp)
  void apply_texture_stages(const VertexLayout& layout, const std::uint8_t* base, std::uint32_t stride);
  void apply_sampler(std::uint32_t stage);
  void apply_texture_coordinates(std::uint32_t stage, const VertexLayout& layout, const std::uint8_t* base,
                                 std::uint32_t stride);
  void apply_texture_matrix(std::uint32_t stage, const VertexLayout& layout, int input_size);
  void combiner(std::uint32_t stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, bool alpha);
  // The screen layer on the first stage the draw leaves free.
  void apply_screen_layer(std::uint32_t stage);

  SDL_Window* window_;
  std::shared_ptr<ContextLife> life_;
  PresentParameters parameters_;
  DeviceCaps caps_;
  bool has_clip_control_ = false;
  int s3tc_ = -1;
  std::uint32_t max_stages_ = 1;

  // Targets: fbo_ 0 is the window's own framebuffer.
  GLuint fbo_ = 0, resolve_fbo_ = 0, color_rb_ = 0, depth_rb_ = 0, resolve_texture_ = 0;
  GLuint white_texture_ = 0, ramp_texture_ = 0, gamma_program_ = 0, layer_program_ = 0;
  bool layer_program_failed_ = false;
  // Null while drawing into the back buffer.
  std::shared_ptr<GlTexture> render_target_;
  // Added to every draw into the back buffer (set_screen_layer).
  std::shared_ptr<GlTexture> screen_layer_;
  struct PendingClear {
    GLbitfield mask = 0;
    float color[4] = {0, 0, 0, 1};
    float z = 1.0f;
  };
  PendingClear pending_clear_;
  GLint picture_uniform_ = -1, ramp_uniform_ = -1, layer_flip_uniform_ = -1;
  bool gamma_program_failed_ = false;
  bool ramp_uploaded_ = false;
  // The window has alpha bits the back buffer format lacks: alpha writes stay
  // off so that the destination alpha reads 1, as with an X8 format.
  bool mask_window_alpha_ = false;
  // The window's framebuffer has the colour, depth and sampling asked (its
  // visual does not change, so this is found once per set of parameters).
  bool window_fits_ = false;
  std::uint32_t target_width_ = 0, target_height_ = 0;
  // A full-screen device presents at the display's refresh; where the driver
  // does not wait for it on the swap (a software OpenGL), present() waits.
  bool self_paced_ = false;
  FramePacer pacer_;
  // Counts every change of the back buffer's storage: a kept frame fits only
  // the one it was copied from.
  std::uint64_t target_generation_ = 0;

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
  bool in_scene_ = false;
  bool lost_ = false;
  int lost_polls_ = 0;

  // Scratch space of the draw calls, kept between draws so that a warm device
  // draws without allocating.
  std::vector<float> scratch_positions_;
  std::vector<float> scratch_normals_;
  std::vector<std::uint16_t> scratch_indices16_;
  std::vector<std::uint32_t> scratch_indices32_;
  Image scratch_picture_;
};

}  // namespace mossvale::gl
