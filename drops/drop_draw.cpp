// Drawing the drops: device resources and the sphere-mapped surface.
#include "drops/drop_draw.h"

#include <vector>

#include "assets/archive.h"
#include "build_config.h"
#include "device/texture_loader.h"
#include "drops/drop_system.h"

namespace mossvale {
namespace {

constexpr int kAssetArchive = 481;
constexpr const char* kEnvironmentName = "env.jpg";

}  // namespace

// Lit about evenly all round (a drop is clear: its shading comes from what it
// mirrors and lets through, the environment picture, not from the side the
// light falls on), with a small sharp highlight.
Material drop_material() {
  Material m;
  m.diffuse = {0.35f, 0.35f, 0.36f, 0.99f};
  m.ambient = {1.0f, 1.0f, 1.0f, 0.0f};
  m.specular = {0.9f, 0.9f, 0.85f, 0.99f};
  m.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  m.power = 60.0f;
  return m;
}

Matrix4 sphere_map_matrix() {
  Matrix4 m;
  m(0, 0) = 0.5f;
  m(1, 1) = -0.5f;
  m(2, 2) = 1.0f;
  m(3, 0) = 0.5f;
  m(3, 1) = 0.5f;
  return m;
}

void draw_drop_surface(Device& device, const Matrix4& placing, const std::vector<SurfaceVertex>& vertices,
                       const DropDrawResources& resources) {
  Matrix4 saved_world;
  device.get_transform(D3DTS_WORLD, saved_world);
  device.set_transform(D3DTS_WORLD, placing);

  device.set_material(resources.material);
  device.set_texture(0, resources.environment);
  device.set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device.set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

  device.set_render_state(D3DRS_ZWRITEENABLE, 0);
  device.set_render_state(D3DRS_ALPHATESTENABLE, 0);
  device.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  device.set_render_state(D3DRS_SPECULARENABLE, 1);
  // Water: what lies behind shows through, darkened by as much as the drop
  // gives off itself (src x src + dst x (1 - src)), so the dark middle of the
  // environment picture leaves the picture behind a little darker, its rim
  // and highlight brighten it.
  device.set_render_state(D3DRS_AMBIENT, 0xFFB4B4B8);
  device.set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  device.set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  device.set_render_state(D3DRS_CULLMODE, D3DCULL_CCW);

  device.set_transform(D3DTS_TEXTURE0, sphere_map_matrix());
  device.set_texture_stage_state(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  device.set_texture_stage_state(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);

  const auto triangles = static_cast<std::uint32_t>(vertices.size() / 3);
  if (triangles > 0) {
    device.set_vertex_shader(kSurfaceVertexFvf);
    device.draw_primitive_up(D3DPT_TRIANGLELIST, triangles, vertices.data(), sizeof(SurfaceVertex));
  }

  device.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device.set_texture_stage_state(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device.set_texture_stage_state(0, D3DTSS_TEXCOORDINDEX, 0);
  device.set_render_state(D3DRS_ZWRITEENABLE, 1);
  device.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  device.set_render_state(D3DRS_AMBIENT, 0);
  device.set_transform(D3DTS_WORLD, saved_world);
}

void DropDrawResourcesDeleter::operator()(DropDrawResources* resources) const { delete resources; }

void DropSystem::create_device_resources(Device& device, std::shared_ptr<Texture> environment) {
  if (!draw_) draw_.reset(new DropDrawResources);
  draw_->device = &device;
  draw_->material = drop_material();
  draw_->environment = std::move(environment);
  draw_->log = log_;
}

Status DropSystem::create_device_resources(Device& device) {
  create_device_resources(device, nullptr);
  MemoryFile archive = load_media_resource(kAssetArchive);
  std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  if (!extract_archive_entry(bytes, size, kEnvironmentName, archive, MOSSVALE_ASSET_PASSWORD)) {
    if (!draw_->missing_logged && log_ != nullptr) log_->line("Drops: env.jpg not found, drops drawn untextured.");
    draw_->missing_logged = true;
    return S_FALSE;  // not a failure: the scene goes on with plain drops
  }
  TexturePtr texture;
  const Status status = create_texture_from_file_in_memory(device, bytes, size, texture);
  delete[] bytes;
  if (succeeded(status)) {
    draw_->environment = texture;
  } else if (!draw_->missing_logged && log_ != nullptr) {
    log_->line("Drops: env.jpg could not be read, drops drawn untextured.");
    draw_->missing_logged = true;
  }
  return status;
}

void DropSystem::release_device_resources() {
  if (draw_) {
    draw_->environment.reset();
    draw_->device = nullptr;
  }
}

bool DropSystem::has_environment_texture() const { return draw_ && draw_->environment; }

void DropSystem::draw(Device& device) {
  if (!draw_) {
    draw_.reset(new DropDrawResources);
    draw_->material = drop_material();
  }
  const Matrix4 placing = cobweb_.placing_matrix != nullptr ? *cobweb_.placing_matrix : Matrix4{};
  draw_drop_surface(device, placing, vertices_, *draw_);
}

}  // namespace mossvale
