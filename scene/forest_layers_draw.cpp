#include "device/device.h"
#include "models/mesh_draw.h"
#include "scene/forest_layers.h"

namespace mossvale {

namespace {

// Pre-transformed position and texture coordinates: vertex format 0x104.
struct ScreenVertex {
  float x, y, z, rhw;
  float u, v;
};
constexpr std::uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

Matrix4 transform_of(Device& d, TransformState state) {
  Matrix4 m;
  d.get_transform(state, m);
  return m;
}

void draw_subsets(Device& d, const std::vector<ForestSubset>& subsets) {
  for (const ForestSubset& s : subsets) {
    d.set_transform(D3DTS_WORLD, s.frame->combined);
    if (s.subset < s.mesh->materials.size()) {
      d.set_material(s.mesh->materials[s.subset]);
      d.set_texture(0, s.mesh->textures[s.subset]);
    }
    draw_mesh_subset(d, s.mesh->skin.mesh, s.subset);
  }
}

}  // namespace

struct ForestLayers::View {
  Matrix4 view;
  Matrix4 projection;
  Viewport viewport;

  static View of(Device& d) {
    View v{transform_of(d, D3DTS_VIEW), transform_of(d, D3DTS_PROJECTION), {}};
    d.get_viewport(v.viewport);
    return v;
  }
  bool operator==(const View& o) const {
    return view == o.view && projection == o.projection && viewport.x == o.viewport.x &&
           viewport.y == o.viewport.y && viewport.width == o.viewport.width && viewport.height == o.viewport.height;
  }
};

ForestLayers::ForestLayers() = default;
ForestLayers::~ForestLayers() = default;

void ForestLayers::rebuild(const Model& forest, const PictureLookup& pictures) {
  split_ = split_forest(forest);
  leave_out_unseen(split_, pictures);
  depth_ = DepthMesh{};
  release_device_resources();
}

void ForestLayers::release_device_resources() {
  picture_.reset();
  frame_.reset();
  kept_view_.reset();
  last_view_.reset();
}

bool ForestLayers::picture_fits(Device& d) const {
  return has_picture() && kept_view_ && *kept_view_ == View::of(d);
}

bool ForestLayers::note_frame(Device& d) {
  const View now = View::of(d);
  const bool still = last_view_ && *last_view_ == now;
  last_view_ = std::make_unique<View>(now);
  return still && split_.complete;
}

void ForestLayers::draw_still(Device& d) const { draw_subsets(d, split_.still); }
void ForestLayers::draw_live(Device& d) const { draw_subsets(d, split_.live); }

void ForestLayers::keep_picture(Device& d) {
  const View view = View::of(d);
  if (KeptFramePtr frame = d.keep_frame()) {
    frame_ = std::move(frame);
    picture_.reset();
    kept_view_ = std::make_unique<View>(view);
    return;
  }
  Image image;
  // Only a picture of exactly the viewport can be laid back over it.
  if (failed(d.read_back_buffer(image, false)) || image.width != view.viewport.width ||
      image.height != view.viewport.height || view.viewport.x != 0 || view.viewport.y != 0)
    return;
  TexturePtr texture;
  if (failed(d.create_texture(image.width, image.height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture)) ||
      failed(texture->set_level(0, image)))
    return;
  picture_ = std::move(texture);
  frame_.reset();
  kept_view_ = std::make_unique<View>(view);
  build_depth_mesh(split_.still, depth_);
}

bool ForestLayers::draw_kept(Device& d, const Texture* added, bool& added_used) {
  added_used = false;
  if (frame_) {
    if (added != nullptr && succeeded(d.lay_back_frame(*frame_, added))) {
      added_used = true;
      return true;
    }
    if (succeeded(d.lay_back_frame(*frame_, nullptr))) return true;
    release_device_resources();
    return false;
  }
  // Depth first: the untextured still layer writes the depth the live parts,
  // the rays and the web are tested against; its colour is then covered.
  d.set_render_state(D3DRS_LIGHTING, 0);
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 0);
  d.set_texture(0, nullptr);
  d.set_transform(D3DTS_WORLD, Matrix4{});
  d.set_vertex_shader(D3DFVF_XYZ);
  if (!depth_.indices.empty())
    d.draw_indexed_primitive_up(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(depth_.positions.size()),
                                static_cast<std::uint32_t>(depth_.indices.size() / 3), depth_.indices.data(),
                                D3DFMT_INDEX32, depth_.positions.data(), sizeof(Vec3));
  // The picture over every pixel, without touching the depth. The corners
  // sit on whole pixel positions, which is where this device puts a
  // pre-transformed picture texel for texel (the kept-picture test checks it).
  const auto w = static_cast<float>(kept_view_->viewport.width);
  const auto h = static_cast<float>(kept_view_->viewport.height);
  const ScreenVertex quad[6] = {{0, 0, 0, 1, 0, 0}, {w, 0, 0, 1, 1, 0}, {w, h, 0, 1, 1, 1},
                                {0, 0, 0, 1, 0, 0}, {w, h, 0, 1, 1, 1}, {0, h, 0, 1, 0, 1}};
  d.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  d.set_texture(0, picture_);
  d.set_vertex_shader(kScreenFvf);
  d.draw_primitive_up(D3DPT_TRIANGLELIST, 2, quad, sizeof(ScreenVertex));
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  d.set_render_state(D3DRS_LIGHTING, 1);
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  return true;
}

}  // namespace mossvale
