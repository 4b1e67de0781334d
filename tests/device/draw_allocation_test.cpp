// A warm OpenGL device draws without allocating: this program counts every
// operator new while the same draw calls run a second time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>

#include "device/device.h"
#include "device/offscreen.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* allocate_or_throw(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
// Out of line, so that the compiler sees no malloc paired with a delete.
__attribute__((noinline)) void release(void* p) noexcept { std::free(p); }
}  // namespace

// Every plain form is replaced, so that all of them pair malloc with free
// (the OpenGL driver's code generator uses the nothrow ones).
void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace mossvale {
namespace {

struct ScreenVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
struct BlendVertex {  // XYZB1 | NORMAL | TEX1
  float x, y, z, weight, nx, ny, nz, u, v;
};

// One frame of every kind of draw: from memory, indexed 16- and 32-bit,
// from buffers, pre-transformed, lit and textured, software-blended.
void draw_frame(Device& d, const TexturePtr& texture, const VertexBufferPtr& vb, const IndexBufferPtr& ib) {
  d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  d.begin_scene();
  const ScreenVertex quad[4] = {{0, 32, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                {32, 32, 0.5f, 1, 0xFFFFFFFF, 1, 1}, {32, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0}};
  d.set_texture(0, texture);
  d.set_vertex_shader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  d.draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
  const std::uint16_t idx16[6] = {0, 1, 2, 2, 1, 3};
  d.draw_indexed_primitive_up(D3DPT_TRIANGLELIST, 0, 4, 2, idx16, D3DFMT_INDEX16, quad, sizeof(ScreenVertex));

  Light light;
  light.diffuse = {1, 1, 1, 0};
  light.direction = Vec3(0, 0, 1);
  d.set_light(0, light);
  d.light_enable(0, true);
  d.set_render_state(D3DRS_VERTEXBLEND, 0);
  d.set_vertex_shader(D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1);
  d.set_stream_source(0, vb, sizeof(BlendVertex));
  d.set_indices(ib, 0);
  d.draw_indexed_primitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
  d.set_render_state(D3DRS_VERTEXBLEND, 1);  // blended here, in software
  d.draw_indexed_primitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
  d.draw_primitive(D3DPT_TRIANGLESTRIP, 0, 2);
  d.set_render_state(D3DRS_VERTEXBLEND, 0);
  d.end_scene();
  d.present();
}

TEST(DrawAllocationTest, WarmDeviceDrawsWithoutAllocating) {
  std::string error;
  auto target = OffscreenTarget::create(64, 64, &error);
  ASSERT_NE(target, nullptr) << error;
  Device& d = target->device();
  TexturePtr texture;
  ASSERT_EQ(d.create_texture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture), S_OK);
  VertexBufferPtr vb;
  ASSERT_EQ(d.create_vertex_buffer(4 * sizeof(BlendVertex), 0, 0, D3DPOOL_MANAGED, vb), S_OK);
  std::uint8_t* v = nullptr;
  ASSERT_EQ(vb->lock(0, 0, &v, 0), S_OK);
  const BlendVertex corners[4] = {{-1, -1, 0.5f, 1, 0, 0, -1, 0, 0}, {-1, 1, 0.5f, 1, 0, 0, -1, 0, 1},
                                  {1, -1, 0.5f, 1, 0, 0, -1, 1, 0}, {1, 1, 0.5f, 1, 0, 0, -1, 1, 1}};
  std::memcpy(v, corners, sizeof(corners));
  vb->unlock();
  IndexBufferPtr ib;
  ASSERT_EQ(d.create_index_buffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, ib), S_OK);
  std::uint8_t* i = nullptr;
  ASSERT_EQ(ib->lock(0, 0, &i, 0), S_OK);
  const std::uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(i, indices, sizeof(indices));
  ib->unlock();

  draw_frame(d, texture, vb, ib);  // warms the scratch space (and the driver)
  draw_frame(d, texture, vb, ib);
  allocations = 0;
  counting = true;
  draw_frame(d, texture, vb, ib);
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace mossvale
