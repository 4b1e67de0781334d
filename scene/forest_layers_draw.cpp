/*
 * Draws the forest's layers on the device and readies the live list from the subsets' pictures.
 * note_frame records each frame's View; keep_picture stores the back buffer with the View it was
 * taken in, and draw_kept lays it back, either as the device's own copy or as the still layer's
 * depth mesh under a full-viewport picture texture.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "device/device.h"
#include "device/image.h"
#include "models/mesh_draw.h"
#include "scene/card_cut.h"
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

// Material and texture change only for a subset index inside the materials list; otherwise the
// ones set earlier stay. A cut mesh is drawn under the same subset id as the original.
void draw_subsets(Device& d, const std::vector<ForestSubset>& subsets) {
  for (const ForestSubset& s : subsets) {
    d.set_transform(D3DTS_WORLD, s.frame->combined);
    if (s.subset < s.mesh->materials.size()) {
      d.set_material(s.mesh->materials[s.subset]);
      d.set_texture(0, s.mesh->textures[s.subset]);
    }
    draw_mesh_subset(d, s.cut ? *s.cut : s.mesh->skin.mesh, s.subset);
  }
}

}  // namespace

bool subset_never_shows(const ModelMesh& mesh, std::uint32_t subset, const Image& picture) {
  // A texture format coarser than the picture may round an alpha up a little.
  constexpr int kAlphaMargin = 16;
  // A filtered read touches the texels beside the one it falls in; more when
  // the device holds the picture at another size.
  constexpr long kTexelMargin = 2;
  const Mesh& m = mesh.skin.mesh;
  const int uv_offset = vertex_layout(m.fvf).texcoord;
  const AttributeRange* range = m.find_subset(subset);
  if (picture.empty() || uv_offset < 0 || range == nullptr) return false;
  float u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
  const std::size_t first = std::size_t{range->face_start} * 3;
  const std::size_t end = std::min(first + std::size_t{range->face_count} * 3, std::size_t{m.face_count} * 3);
  for (std::size_t k = first; k < end; ++k) {
    const std::uint32_t vertex = m.index(k);
    // An index past the vertex list, or a coordinate that is not finite or beyond 1e6, answers
    // false, since the span it reaches cannot be bounded.
    if (vertex >= m.vertex_count) return false;
    float uv[2];
    std::memcpy(uv, &m.vertices[std::size_t{vertex} * m.stride + static_cast<std::size_t>(uv_offset)], sizeof uv);
    if (!std::isfinite(uv[0]) || !std::isfinite(uv[1]) || std::fabs(uv[0]) > 1e6f || std::fabs(uv[1]) > 1e6f)
      return false;
    u0 = std::min(u0, uv[0]);
    u1 = std::max(u1, uv[0]);
    v0 = std::min(v0, uv[1]);
    v1 = std::max(v1, uv[1]);
  }
  if (u0 > u1) return true;  // no faces: nothing to draw
  const long w = picture.width, h = picture.height;
  // Texel spans, wrapped into the picture (texture coordinates repeat).
  const long x0 = static_cast<long>(std::floor(u0 * static_cast<float>(w))) - kTexelMargin;
  const long x1 = static_cast<long>(std::floor(u1 * static_cast<float>(w))) + kTexelMargin;
  const long y0 = static_cast<long>(std::floor(v0 * static_cast<float>(h))) - kTexelMargin;
  const long y1 = static_cast<long>(std::floor(v1 * static_cast<float>(h))) + kTexelMargin;
  // Capping at the picture size visits each texel at most once. Example: u from 0.25 to 0.5 on a
  // 64-wide picture gives x0 = 16 - 2 = 14 and x1 = 32 + 2 = 34, so 21 columns.
  const long columns = std::min(x1 - x0 + 1, w), rows = std::min(y1 - y0 + 1, h);
  for (long j = 0; j < rows; ++j) {
    const long y = ((y0 + j) % h + h) % h;
    for (long i = 0; i < columns; ++i) {
      const long x = ((x0 + i) % w + w) % w;
      const std::uint8_t alpha = picture.rgba[(static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)) * 4 + 3];
      // Shows when any alpha in the span is at least 170 - 16 = 154.
      if (alpha + kAlphaMargin >= kForestAlphaReference) return false;
    }
  }
  return true;
}

namespace {

const std::string* texture_name(const ForestSubset& s) {
  const ModelMesh& mesh = *s.mesh;
  if (s.subset >= mesh.texture_names.size() || mesh.texture_names[s.subset].empty()) return nullptr;
  return &mesh.texture_names[s.subset];
}

}  // namespace

void prepare_live_subsets(ForestSplit& split, const PictureLookup& pictures) {
  // Without a lookup the live list stays as split: nothing dropped, nothing cut.
  if (!pictures) return;
  std::map<std::string, Image> decoded;
  std::map<std::string, CardOutline> outlines;
  // Each name is decoded at most once, empty results included; the returned reference stays valid
  // because std::map entries do not move on insert.
  const auto picture = [&](const std::string& name) -> const Image& {
    auto it = decoded.find(name);
    if (it == decoded.end()) it = decoded.emplace(name, pictures(name)).first;
    return it->second;
  };
  // Subsets without a texture name are always kept. Dropping runs first, so outlines are made only
  // for pictures still in use.
  std::erase_if(split.live, [&](const ForestSubset& s) {
    const std::string* name = texture_name(s);
    return name != nullptr && subset_never_shows(*s.mesh, s.subset, picture(*name));
  });
  // Cutting a card its picture mostly covers would only add triangles.
  constexpr float kWorthCutting = 0.8f;
  for (ForestSubset& s : split.live) {
    const std::string* name = texture_name(s);
    if (name == nullptr) continue;
    auto it = outlines.find(*name);
    if (it == outlines.end()) it = outlines.emplace(*name, card_outline(picture(*name), kForestAlphaReference)).first;
    // With an outline covering more than 80 percent of the card, the mesh's own faces stay.
    if (outline_area(it->second) > kWorthCutting) continue;
    if (std::optional<Mesh> cut = cut_cards(s.mesh->skin.mesh, s.subset, it->second))
      s.cut = std::make_shared<const Mesh>(std::move(*cut));
  }
}

struct ForestLayers::View {
  Matrix4 view;
  Matrix4 projection;
  Viewport viewport;

  static View of(Device& d) {
    View v{transform_of(d, D3DTS_VIEW), transform_of(d, D3DTS_PROJECTION), {}};
    d.get_viewport(v.viewport);
    return v;
  }
  // Matrices compare exactly, and of the viewport only x, y, width and height take part.
  bool operator==(const View& o) const {
    return view == o.view && projection == o.projection && viewport.x == o.viewport.x &&
           viewport.y == o.viewport.y && viewport.width == o.viewport.width && viewport.height == o.viewport.height;
  }
};

ForestLayers::ForestLayers() = default;
ForestLayers::~ForestLayers() = default;

// Any (re)load drops the kept picture and both views, so the next note_frame has no previous view
// and returns false; the depth mesh is refilled only when a picture texture is kept.
void ForestLayers::rebuild(const Model& forest, const PictureLookup& pictures) {
  split_ = split_forest(forest);
  prepare_live_subsets(split_, pictures);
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

// The view is stored on every call, so a second call in one frame compares the frame with itself
// and reports still. An incomplete split never allows keeping.
bool ForestLayers::note_frame(Device& d) {
  const View now = View::of(d);
  const bool still = last_view_ && *last_view_ == now;
  last_view_ = std::make_unique<View>(now);
  return still && split_.complete;
}

void ForestLayers::draw_still(Device& d) const { draw_subsets(d, split_.still); }
void ForestLayers::draw_live(Device& d) const { draw_subsets(d, split_.live); }

// The device's copy is preferred; it carries depth itself, so no depth mesh is built for it.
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
  // Any failed read, size check or upload has returned before this, leaving the earlier kept
  // picture and view as they were.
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
  // The added layer is tried first; if the device refuses it, the copy is laid back alone with
  // added_used false. Failing both, everything kept is dropped.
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
  // Identity world, as the depth positions are already in world space.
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
  // Two triangles from (0, 0) to (w, h) with texture coordinates 0 .. 1 and rhw 1; this path reads
  // kept_view_, so it needs a kept picture.
  const ScreenVertex quad[6] = {{0, 0, 0, 1, 0, 0}, {w, 0, 0, 1, 1, 0}, {w, h, 0, 1, 1, 1},
                                {0, 0, 0, 1, 0, 0}, {w, h, 0, 1, 1, 1}, {0, h, 0, 1, 0, 1}};
  d.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  d.set_texture(0, picture_);
  d.set_vertex_shader(kScreenFvf);
  d.draw_primitive_up(D3DPT_TRIANGLELIST, 2, quad, sizeof(ScreenVertex));
  // The states return to fixed values, not to those before the call; texture stage 0 keeps the
  // picture and the vertex format stays the screen one.
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  d.set_render_state(D3DRS_LIGHTING, 1);
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  return true;
}

}  // namespace mossvale
