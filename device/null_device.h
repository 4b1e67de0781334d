/*
 * RecordedDraw entries, the public counters and caps form the surface that tests inspect, while
 * the private members mirror each piece of device state the setters store. Setters, getters,
 * set_defaults and record all read and write these same members, so a value set through one call
 * is what its getter and later recorded draws see. lost_ and lost_polls_ together drive the
 * scripted loss sequence, and in_scene_ enforces begin/end pairing.
 */
#pragma once
// A device that draws nothing: it keeps every state it is given (so tests can
// read them back), makes plain in-memory textures and buffers, and records
// each draw call. Useful wherever drawing code must run without OpenGL.
#include <array>
#include <map>
#include <vector>

#include "device/device.h"

namespace mossvale {

// One draw call as the device saw it: the primitive count as passed, the FVF code last given to
// set_vertex_shader, whether indices were used, and whether the vertices came from caller memory.
struct RecordedDraw {
  PrimitiveType type = 0;
  std::uint32_t primitive_count = 0;
  std::uint32_t fvf = 0;
  bool indexed = false;
  bool from_memory = false;
  TexturePtr texture0;  // the texture on stage 0 at the time
};

class NullDevice : public Device {
 public:
  explicit NullDevice(std::uint32_t width = 640, std::uint32_t height = 480);

  Status test_cooperative_level() override;
  Status reset(PresentParameters& parameters) override;
  Status begin_scene() override;
  Status end_scene() override;
  Status clear(std::uint32_t, const ClearRect*, std::uint32_t flags, Color, float, std::uint32_t) override;
  Status present() override;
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
  void get_gamma_ramp(GammaRamp& ramp) override;
  Status get_device_caps(DeviceCaps& caps) override;
  Status create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                              VertexBufferPtr& out) override;
  Status create_index_buffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             IndexBufferPtr& out) override;
  Status create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, TexturePtr& out) override;
  bool supports_texture_format(Format format) override;
  Status draw_primitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t primitive_count) override;
  Status draw_indexed_primitive(PrimitiveType type, std::uint32_t min_index, std::uint32_t vertex_count,
                                std::uint32_t start_index, std::uint32_t primitive_count) override;
  Status draw_primitive_up(PrimitiveType type, std::uint32_t primitive_count, const void* vertices,
                           std::uint32_t stride) override;
  Status draw_indexed_primitive_up(PrimitiveType type, std::uint32_t min_index, std::uint32_t vertex_count,
                                   std::uint32_t primitive_count, const void* indices, Format index_format,
                                   const void* vertices, std::uint32_t stride) override;
  void simulate_device_loss(int lost_polls) override;
  Status read_back_buffer(Image& out, bool with_gamma) override;

  // What the tests look at.
  std::vector<RecordedDraw> draws;
  // Filled by the constructor and copied out by get_device_caps; create_texture checks sizes
  // against its maximums.
  DeviceCaps caps;
  std::vector<Format> texture_formats;  // formats create_texture accepts
  // Counts only presents made while the device was not lost.
  int presents = 0;
  // Counts set_gamma_ramp calls; the ramp itself can be read back through get_gamma_ramp.
  int gamma_sets = 0;
  // The bound vertex buffer, which is null after any draw from memory or after reset.
  VertexBufferPtr stream() const { return stream_; }
  std::uint32_t fvf() const { return fvf_; }
  // True only for an index that has an entry with its flag set. Unknown indices give false without
  // creating an entry.
  bool light_enabled(std::uint32_t index) const;

 private:
  void set_defaults();
  void record(PrimitiveType type, std::uint32_t count, bool indexed, bool from_memory);

  std::uint32_t width_, height_;
  // Indexed directly by RenderState; kRenderStateCount bounds every access.
  std::array<std::uint32_t, kRenderStateCount> render_states_{};
  std::array<std::array<std::uint32_t, kTextureStageStateCount>, kMaxTextureStages> stage_states_{};
  std::map<TransformState, Matrix4> transforms_;
  Material material_;
  // For each light index: the light last set, and whether that light is enabled.
  std::map<std::uint32_t, std::pair<Light, bool>> lights_;
  // The stage-0 entry is copied into each RecordedDraw.
  std::array<TexturePtr, kMaxTextureStages> textures_{};
  std::uint32_t fvf_ = 0;
  VertexBufferPtr stream_;
  // The number of bytes per vertex in stream_, which draw_primitive uses to find the end of the
  // range it reads.
  std::uint32_t stride_ = 0;
  IndexBufferPtr indices_;
  Viewport viewport_;
  GammaRamp gamma_;
  // Set between begin_scene and end_scene; reset clears it.
  bool in_scene_ = false;
  bool lost_ = false;
  // The number of test_cooperative_level polls that must still answer DEVICELOST before reset is
  // allowed.
  int lost_polls_ = 0;
};

}  // namespace mossvale
