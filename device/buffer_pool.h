#pragma once
// The process-wide pool of vertex buffers addressed by small integer handles,
// and the screen-space quads the overlays draw with. Positions and sizes of
// quads are fractions of the viewport read when the pool was bound.
#include <array>
#include <cstdint>
#include <memory>

#include "device/device.h"

namespace mossvale {

// One vertex of a screen quad (vertex format 324: XYZRHW | DIFFUSE | TEX1).
struct ScreenVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float rhw = 0.0f;
  std::uint32_t diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(ScreenVertex) == 28);

// A vertex at the overlay's depth: in front of the scene's far plane, the
// reciprocal w every overlay quad is drawn with.
inline ScreenVertex overlay_vertex() {
  ScreenVertex v;
  v.z = 0.99f;
  v.rhw = 0.5f;
  return v;
}

constexpr std::uint32_t kScreenVertexFvf = 324;    // XYZRHW | DIFFUSE | TEX1
constexpr std::uint32_t kRibbonVertexFvf = 338;    // XYZ | NORMAL | DIFFUSE | TEX1
constexpr std::uint32_t kTwoSetVertexFvf = 594;    // XYZ | NORMAL | DIFFUSE | TEX2

// Rewrites x, y, colour, u and v of a screen quad's four vertices (z and
// rhw stay) for the rectangle x, y, w, h in fractions of `viewport`, corners
// in the order the quads are drawn (a strip).
void place_screen_quad(ScreenVertex (&quad)[4], const Viewport& viewport, float x, float y, float w, float h,
                       std::uint32_t colour, float u_min, float v_min, float u_max, float v_max);

class BufferPool {
 public:
  static constexpr int kVertexCapacity = 14000;
  static constexpr int kIndexCapacity = 10000;

  // Both slot counts back to 0 (the buffers are dropped).
  void reset();
  // Remembers the device and its current viewport; nothing when device is null.
  void bind_device(Device* device);
  // Forgets the device and drops every buffer (the slots stay counted).
  void release_buffers();

  // With handle -1: takes the next slot and writes its index into handle.
  // With the handle of a slot already handed out: makes that slot's buffer
  // again. Any other handle, or a full pool, leaves handle as it was and makes
  // nothing. Without a bound device the slot is taken but has no buffer.
  void create_vertex_buffer(int& handle, std::uint32_t fvf, std::uint32_t vertex_count);
  // The slot's vertex memory, or null for a handle without buffer.
  std::uint8_t* lock(int handle);
  void unlock(int handle);
  // Vertex format and stream source for the slot; the caller draws.
  void select(std::uint32_t stream, int handle);
  // Rewrites x, y, colour, u and v of the slot's first four screen vertices
  // (z and rhw stay). Nothing for a slot that does not hold four screen vertices.
  void write_screen_quad(int handle, float x, float y, float w, float h, std::uint32_t colour, float u_min,
                         float v_min, float u_max, float v_max);

  int vertex_slot_count() const { return vertex_count_; }
  std::uint32_t stride(int handle) const;
  std::uint32_t fvf(int handle) const;
  const Viewport& viewport() const { return viewport_; }
  Device* device() const { return device_; }

 private:
  struct Slot {
    std::uint32_t fvf = 0;
    std::uint32_t stride = 0;
    VertexBufferPtr buffer;
    bool in_use = false;
  };
  bool valid(int handle) const { return handle >= 0 && handle < vertex_count_; }

  std::array<Slot, kVertexCapacity> slots_{};
  int vertex_count_ = 0;
  int index_count_ = 0;
  Device* device_ = nullptr;
  Viewport viewport_;
};

// The one pool of the process.
BufferPool& buffer_pool();

}  // namespace mossvale
