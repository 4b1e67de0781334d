#pragma once
// The drawing device: our counterpart of the Direct3D 8 device, with its
// textures and vertex buffers. Callers use it exactly as they would the
// Direct3D 8 device: the same states, the same defaults, the same conventions
// (row-vector matrices, depth 0..1, clockwise/counter-clockwise culling as seen
// on the screen, pre-transformed vertices in pixels with y down, texture v = 0
// at the top of the picture).
//
// Device is an interface: GlDevice (device/gl_device.h) draws with OpenGL;
// tests of code that draws can derive a recording device from it. Every
// operation returns a Status (negative = failure) like its Direct3D original.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/d3d_types.h"
#include "device/image.h"
#include "device/math/matrix4.h"

namespace mossvale {

// A texture: a chain of mip levels of one format. The pixels are handed over
// as RGBA8 images (top row first) already reduced to the texture's format
// (the texture loaders do the conversion); a GL texture uploads them. The
// base class keeps a copy of each level, which serves recording devices and
// tests; GlDevice's textures keep none.
class Texture {
 public:
  Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, Format format,
          Pool pool, std::uint32_t usage);
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t level_count() const { return levels_; }
  Format format() const { return format_; }
  Pool pool() const { return pool_; }
  std::uint32_t usage() const { return usage_; }
  // Size of a mip level (level 0 is the full size; each level halves, never below 1).
  std::uint32_t level_width(std::uint32_t level) const;
  std::uint32_t level_height(std::uint32_t level) const;

  // Replaces the pixels of one level; the image must have that level's size.
  virtual Status set_level(std::uint32_t level, const Image& pixels);
  // The pixels of a level as set (base class only; GL textures return false).
  virtual bool get_level(std::uint32_t level, Image& out) const;

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t levels_;
  Format format_;
  Pool pool_;
  std::uint32_t usage_;
  std::vector<Image> levels_data_;
};
using TexturePtr = std::shared_ptr<Texture>;

// A vertex buffer in ordinary memory. lock() hands out a pointer into it; the
// device reads it when drawing.
class VertexBuffer {
 public:
  VertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool);
  std::uint32_t length() const { return static_cast<std::uint32_t>(bytes_.size()); }
  std::uint32_t fvf() const { return fvf_; }
  std::uint32_t usage() const { return usage_; }
  Pool pool() const { return pool_; }
  // Lock of (offset, size); size 0 means to the end. Fails with
  // D3DERR_INVALIDCALL when the range is outside the buffer or already locked.
  Status lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data, std::uint32_t flags);
  Status unlock();
  bool locked() const { return locked_; }
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t usage_;
  std::uint32_t fvf_;
  Pool pool_;
  bool locked_ = false;
};
using VertexBufferPtr = std::shared_ptr<VertexBuffer>;

// An index buffer (16- or 32-bit indices) in ordinary memory.
class IndexBuffer {
 public:
  IndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool);
  std::uint32_t length() const { return static_cast<std::uint32_t>(bytes_.size()); }
  Format format() const { return format_; }
  std::uint32_t usage() const { return usage_; }
  Pool pool() const { return pool_; }
  Status lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data, std::uint32_t flags);
  Status unlock();
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t usage_;
  Format format_;
  Pool pool_;
  bool locked_ = false;
};
using IndexBufferPtr = std::shared_ptr<IndexBuffer>;

// A copy of the whole back buffer, colour and depth, that the device that
// made it can lay back in one step (Device::keep_frame).
class KeptFrame {
 public:
  virtual ~KeptFrame() = default;
};
using KeptFramePtr = std::shared_ptr<KeptFrame>;

class Device {
 public:
  virtual ~Device() = default;

  // ---- frame control
  // S_OK, D3DERR_DEVICELOST (wait) or D3DERR_DEVICENOTRESET (reset now).
  virtual Status test_cooperative_level() = 0;
  // Back to Direct3D's default state with the given presentation parameters.
  // Transforms, lights, material, textures, streams and render states return
  // to their defaults; managed textures and every buffer survive.
  virtual Status reset(PresentParameters& parameters) = 0;
  virtual Status begin_scene() = 0;
  virtual Status end_scene() = 0;
  // Clears the viewport (or the given rectangles within it). flags: D3DCLEAR_*.
  virtual Status clear(std::uint32_t rect_count, const ClearRect* rects, std::uint32_t flags,
                       Color color, float z, std::uint32_t stencil) = 0;
  // Present with all four arguments null: shows the back buffer on the window.
  virtual Status present() = 0;

  // ---- state
  virtual Status set_transform(TransformState state, const Matrix4& matrix) = 0;
  virtual Status get_transform(TransformState state, Matrix4& matrix) = 0;
  virtual Status set_render_state(RenderState state, std::uint32_t value) = 0;
  virtual Status get_render_state(RenderState state, std::uint32_t& value) = 0;
  virtual Status set_texture_stage_state(std::uint32_t stage, TextureStageState type,
                                         std::uint32_t value) = 0;
  virtual Status get_texture_stage_state(std::uint32_t stage, TextureStageState type,
                                         std::uint32_t& value) = 0;
  virtual Status set_material(const Material& material) = 0;
  virtual Status get_material(Material& material) = 0;
  virtual Status set_light(std::uint32_t index, const Light& light) = 0;
  virtual Status get_light(std::uint32_t index, Light& light) = 0;
  virtual Status light_enable(std::uint32_t index, bool enable) = 0;
  // Plane (a, b, c, d) in world space; points with a·x + b·y + c·z + d < 0 are clipped.
  virtual Status set_clip_plane(std::uint32_t index, const float plane[4]) = 0;
  // A null texture unbinds the stage.
  virtual Status set_texture(std::uint32_t stage, const TexturePtr& texture) = 0;
  virtual Status get_texture(std::uint32_t stage, TexturePtr& texture) = 0;
  // The flexible vertex format of the following draws.
  virtual Status set_vertex_shader(std::uint32_t fvf) = 0;
  virtual Status set_stream_source(std::uint32_t stream, const VertexBufferPtr& buffer,
                                   std::uint32_t stride) = 0;
  virtual Status set_indices(const IndexBufferPtr& buffer, std::uint32_t base_vertex_index) = 0;
  virtual Status set_viewport(const Viewport& viewport) = 0;
  virtual Status get_viewport(Viewport& viewport) = 0;
  // flags: D3DSGR_CALIBRATE or D3DSGR_NO_CALIBRATION.
  virtual void set_gamma_ramp(std::uint32_t flags, const GammaRamp& ramp) = 0;
  virtual void get_gamma_ramp(GammaRamp& ramp) = 0;
  virtual Status get_device_caps(DeviceCaps& caps) = 0;

  // ---- resources
  virtual Status create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                      Pool pool, VertexBufferPtr& out) = 0;
  virtual Status create_index_buffer(std::uint32_t length, std::uint32_t usage, Format format,
                                     Pool pool, IndexBufferPtr& out) = 0;
  // levels 0 = the full chain down to 1 x 1.
  virtual Status create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                std::uint32_t usage, Format format, Pool pool,
                                TexturePtr& out) = 0;
  // Whether the device can make textures of this format (CheckDeviceFormat).
  virtual bool supports_texture_format(Format format) = 0;

  // ---- drawing (triangle lists and strips; other types are accepted too)
  virtual Status draw_primitive(PrimitiveType type, std::uint32_t start_vertex,
                                std::uint32_t primitive_count) = 0;
  virtual Status draw_indexed_primitive(PrimitiveType type, std::uint32_t min_index,
                                        std::uint32_t vertex_count, std::uint32_t start_index,
                                        std::uint32_t primitive_count) = 0;
  virtual Status draw_primitive_up(PrimitiveType type, std::uint32_t primitive_count,
                                   const void* vertices, std::uint32_t stride) = 0;
  virtual Status draw_indexed_primitive_up(PrimitiveType type, std::uint32_t min_index,
                                           std::uint32_t vertex_count,
                                           std::uint32_t primitive_count, const void* indices,
                                           Format index_format, const void* vertices,
                                           std::uint32_t stride) = 0;

  // ---- kept frames (beyond Direct3D 8)
  // Copies the back buffer's colour and depth as they stand; null when this
  // device cannot (the caller then keeps a picture its own way). Laying it
  // back replaces every pixel's colour and depth: far cheaper than drawing
  // what it shows again.
  virtual KeptFramePtr keep_frame() { return nullptr; }
  // E_FAIL (nothing drawn) when the frame is not this device's or no longer
  // fits its back buffer (a reset or a new size since it was kept), or while
  // drawing into a texture. With `added` (a render-target texture of any
  // size) that texture's colour, stretched over the whole back buffer, is
  // added to the kept colour on the way: a soft layer drawn at a fraction of
  // the resolution joins the frame without a pass of its own. Each pixel
  // takes the one texel it falls in, unfiltered (a filtered read is dear on
  // a software OpenGL, and blurs the layer's hard edges over their
  // neighbours). E_FAIL when the device cannot add it (then nothing is drawn).
  virtual Status lay_back_frame(const KeptFrame&, const Texture* /*added*/) { return E_FAIL; }
  // From now on every draw into the back buffer (not pre-transformed ones)
  // adds `layer` (a render-target texture of any size, stretched over the
  // viewport) to its colour, each pixel from the one texel it falls in, as
  // lay_back_frame adds it; its alpha is left alone. So the parts drawn over
  // a kept frame take the same layer as the frame under them, with no pass
  // of their own. Null stops it. Ignored by a device that cannot.
  virtual void set_screen_layer(const TexturePtr& /*layer*/) {}

  // ---- drawing into textures (Direct3D 8's SetRenderTarget)
  // Draws and clears go from now on into the first level of `texture`, made
  // with D3DUSAGE_RENDERTARGET and one level, together with a depth buffer of
  // its size that the device keeps for it; a null texture goes back to the
  // back buffer. Either way the viewport becomes the whole of the new target.
  // D3DERR_INVALIDCALL when the texture is not a render target of this
  // device (or the device cannot draw into textures).
  virtual Status set_render_target(const TexturePtr& /*texture*/) { return D3DERR_INVALIDCALL; }

  // ---- for tests and tools
  // Makes the device lost: test_cooperative_level answers D3DERR_DEVICELOST
  // for `lost_polls` calls, then D3DERR_DEVICENOTRESET until reset.
  virtual void simulate_device_loss(int lost_polls) = 0;
  // The back buffer as it stands (top row first). With `with_gamma` the gamma
  // ramp is applied the way the screen shows it.
  virtual Status read_back_buffer(Image& out, bool with_gamma) = 0;
};

// Number of vertices a draw call of this type and primitive count uses.
std::uint32_t vertex_count_for(PrimitiveType type, std::uint32_t primitive_count);

}  // namespace mossvale
