#include "scene/forest_layers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "device/image.h"
#include "device/math/geometry.h"

namespace mossvale {

namespace {

bool starts_with(const std::optional<std::string>& name, std::string_view prefix) {
  return name && name->size() >= prefix.size() && std::string_view(*name).substr(0, prefix.size()) == prefix;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  const std::string_view end = text.substr(text.size() - tail.size());
  return std::equal(end.begin(), end.end(), tail.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

void split_frames(const ModelFrame* frame, bool moving, ForestSplit& out) {
  for (const ModelFrame* f = frame; f != nullptr; f = f->next_sibling.get()) {
    if (f->is_animation) continue;
    const bool moves = moving || frame_moves(*f);
    for (const auto& mesh : f->meshes) {
      if (!mesh) continue;
      if (mesh->skinned()) {
        out.complete = false;
        continue;
      }
      for (std::uint32_t i = 0; i < mesh->attribute_group_count; ++i)
        (moves || !subset_is_opaque(*mesh, i) ? out.live : out.still).push_back({f, mesh.get(), i});
    }
    split_frames(f->first_child.get(), moves, out);
  }
}

}  // namespace

bool frame_moves(const ModelFrame& frame) {
  return starts_with(frame.name, "Leaves") || starts_with(frame.name, "Branch");
}

bool subset_is_opaque(const ModelMesh& mesh, std::uint32_t subset) {
  if (subset >= mesh.texture_names.size() || mesh.texture_names[subset].empty()) return true;
  const std::string& name = mesh.texture_names[subset];
  return ends_with_ignoring_case(name, ".jpg") || ends_with_ignoring_case(name, ".jpeg");
}

ForestSplit split_forest(const Model& forest) {
  ForestSplit out;
  const ModelFile* file = forest.current_file();
  if (file == nullptr || !file->root) return out;
  split_frames(file->root.get(), false, out);
  return out;
}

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
  const long columns = std::min(x1 - x0 + 1, w), rows = std::min(y1 - y0 + 1, h);
  for (long j = 0; j < rows; ++j) {
    const long y = ((y0 + j) % h + h) % h;
    for (long i = 0; i < columns; ++i) {
      const long x = ((x0 + i) % w + w) % w;
      const std::uint8_t alpha = picture.rgba[(static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)) * 4 + 3];
      if (alpha + kAlphaMargin >= kForestAlphaReference) return false;
    }
  }
  return true;
}

void leave_out_unseen(ForestSplit& split, const PictureLookup& pictures) {
  if (!pictures) return;
  std::map<std::string, Image> decoded;
  std::erase_if(split.live, [&](const ForestSubset& s) {
    const ModelMesh& mesh = *s.mesh;
    if (s.subset >= mesh.texture_names.size() || mesh.texture_names[s.subset].empty()) return false;
    const std::string& name = mesh.texture_names[s.subset];
    auto it = decoded.find(name);
    if (it == decoded.end()) it = decoded.emplace(name, pictures(name)).first;
    return subset_never_shows(mesh, s.subset, it->second);
  });
}

void build_depth_mesh(const std::vector<ForestSubset>& still, DepthMesh& out) {
  out.positions.clear();
  out.indices.clear();
  for (const ForestSubset& s : still) {
    const Mesh& mesh = s.mesh->skin.mesh;
    const AttributeRange* range = mesh.find_subset(s.subset);
    if (range == nullptr || range->face_count == 0) continue;
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    const std::uint32_t first = range->vertex_start;
    const std::uint32_t count = std::min(range->vertex_count, mesh.vertex_count - std::min(first, mesh.vertex_count));
    for (std::uint32_t v = 0; v < count; ++v)
      out.positions.push_back(transform_point(mesh.position(first + v), s.frame->combined));
    const std::size_t index_count = std::size_t{range->face_count} * 3;
    const std::size_t start = std::size_t{range->face_start} * 3;
    for (std::size_t k = 0; k < index_count && start + k < std::size_t{mesh.face_count} * 3; ++k) {
      const std::uint32_t index = mesh.index(start + k);
      // Faces reaching outside their subset's vertex range are left out whole.
      if (index < first || index - first >= count) {
        out.indices.resize(out.indices.size() - k % 3);
        k += 2 - k % 3;
        continue;
      }
      out.indices.push_back(base + index - first);
    }
  }
}

}  // namespace mossvale
