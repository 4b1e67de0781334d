/*
 * Hands out vertex buffer slots by integer handle from one shared pool: create_vertex_buffer
 * claims or refills a slot, then lock/unlock, select and write_screen_quad act on that slot's
 * buffer. bind_device has to come first for buffers to be created; without a device, a slot is
 * still marked in use but holds no buffer. The viewport read at binding places the screen quads.
 */
#include "device/buffer_pool.h"

#include <cstring>

namespace mossvale {

namespace {
// Strides of the three vertex formats the pool knows.
std::uint32_t known_stride(std::uint32_t fvf, std::uint32_t previous) {
  // An unknown format keeps the stride the slot already had.
  switch (fvf) {
    case kScreenVertexFvf: return 28;
    case kRibbonVertexFvf: return 36;
    case kTwoSetVertexFvf: return 44;
    default: return previous;
  }
}
}  // namespace

BufferPool& buffer_pool() {
  // Created on first call and shared by every caller.
  static BufferPool pool;
  return pool;
}

void BufferPool::reset() {
  for (Slot& s : slots_) s = Slot{};
  vertex_count_ = 0;
  index_count_ = 0;
}

void BufferPool::bind_device(Device* device) {
  // A null device leaves the earlier binding and its viewport in place.
  if (device == nullptr) return;
  device_ = device;
  device_->get_viewport(viewport_);
}

void BufferPool::release_buffers() {
  // Only slots handed out so far can hold buffers; clearing device_ stops select and buffer
  // creation until the next bind.
  for (int i = 0; i < vertex_count_; ++i) slots_[static_cast<std::size_t>(i)].buffer.reset();
  device_ = nullptr;
}

void BufferPool::create_vertex_buffer(int& handle, std::uint32_t fvf, std::uint32_t vertex_count) {
  // Handle -1 claims the next slot and writes its index back; once kVertexCapacity slots are taken
  // it stays -1 and nothing happens.
  if (handle == -1) {
    if (vertex_count_ >= kVertexCapacity) return;
    handle = vertex_count_++;
  } else if (!valid(handle)) {
    return;
  }
  Slot& slot = slots_[static_cast<std::size_t>(handle)];
  slot.fvf = fvf;
  slot.stride = known_stride(fvf, slot.stride);
  // The old buffer goes before the new one is made, so a failed creation leaves the slot empty and
  // lock returns null.
  slot.buffer.reset();
  if (device_ != nullptr) {
    // Bytes = vertices × stride, e.g. 4 screen vertices × 28 = 112.
    device_->create_vertex_buffer(vertex_count * slot.stride, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, slot.buffer);
  }
  slot.in_use = true;
}

std::uint8_t* BufferPool::lock(int handle) {
  if (!valid(handle)) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(handle)];
  std::uint8_t* data = nullptr;
  if (!slot.buffer || failed(slot.buffer->lock(0, 0, &data, 0))) return nullptr;
  return data;
}

void BufferPool::unlock(int handle) {
  if (!valid(handle)) return;
  Slot& slot = slots_[static_cast<std::size_t>(handle)];
  if (slot.buffer) slot.buffer->unlock();
}

void BufferPool::select(std::uint32_t stream, int handle) {
  if (device_ == nullptr || !valid(handle)) return;
  const Slot& slot = slots_[static_cast<std::size_t>(handle)];
  device_->set_vertex_shader(slot.fvf);
  device_->set_stream_source(stream, slot.buffer, slot.stride);
}

void place_screen_quad(ScreenVertex (&quad)[4], const Viewport& viewport, float x, float y, float w, float h,
                       std::uint32_t colour, float u_min, float v_min, float u_max, float v_max) {
  const float X = static_cast<float>(viewport.x), Y = static_cast<float>(viewport.y);
  const float W = static_cast<float>(viewport.width), H = static_cast<float>(viewport.height);
  // x, y, w and h are fractions of the viewport, e.g. x 0.25 on a 640-wide viewport at 0 gives
  // 160.
  const float corners[4][4] = {{x, y + h, u_min, v_max}, {x, y, u_min, v_min}, {x + w, y + h, u_max, v_max}, {x + w, y, u_max, v_min}};
  for (int i = 0; i < 4; ++i) {
    ScreenVertex& v = quad[i];
    v.x = X + W * corners[i][0];
    v.y = Y + H * corners[i][1];
    v.diffuse = colour;
    v.u = corners[i][2];
    v.v = corners[i][3];
  }
}

void BufferPool::write_screen_quad(int handle, float x, float y, float w, float h, std::uint32_t colour, float u_min,
                                   float v_min, float u_max, float v_max) {
  if (!valid(handle)) return;
  const Slot& slot = slots_[static_cast<std::size_t>(handle)];
  if (slot.stride != sizeof(ScreenVertex) || !slot.buffer || slot.buffer->length() < 4 * sizeof(ScreenVertex)) return;
  std::uint8_t* data = lock(handle);
  if (data == nullptr) return;
  ScreenVertex quad[4];
  // Reading the existing vertices first keeps any fields place_screen_quad does not set.
  std::memcpy(quad, data, sizeof quad);
  place_screen_quad(quad, viewport_, x, y, w, h, colour, u_min, v_min, u_max, v_max);
  std::memcpy(data, quad, sizeof quad);
  unlock(handle);
}

std::uint32_t BufferPool::stride(int handle) const {
  return valid(handle) ? slots_[static_cast<std::size_t>(handle)].stride : 0;
}

std::uint32_t BufferPool::fvf(int handle) const {
  return valid(handle) ? slots_[static_cast<std::size_t>(handle)].fvf : 0;
}

}  // namespace mossvale
