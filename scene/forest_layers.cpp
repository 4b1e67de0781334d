/*
 * Sorts the forest model's mesh subsets into still and live lists and flattens the still ones into
 * one world-space triangle list. The frame walk goes depth first, a frame's meshes before its
 * children and those before its next sibling, handing down whether an ancestor moves.
 */
#include "scene/forest_layers.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "device/math/geometry.h"

namespace mossvale {

namespace {

// False for an unnamed frame; unlike the extension test below, the case must match.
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

// An animation frame is skipped with its whole subtree. A skinned mesh clears `complete` and lists
// none of its subsets; every other subset goes live when it or an ancestor moves or it is not
// opaque.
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
        (moves || !subset_is_opaque(*mesh, i) ? out.live : out.still).push_back({f, mesh.get(), i, nullptr});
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

void build_depth_mesh(const std::vector<ForestSubset>& still, DepthMesh& out) {
  out.positions.clear();
  out.indices.clear();
  for (const ForestSubset& s : still) {
    const Mesh& mesh = s.mesh->skin.mesh;
    const AttributeRange* range = mesh.find_subset(s.subset);
    if (range == nullptr || range->face_count == 0) continue;
    // All the range's vertices are copied, clamped to the mesh's count, whether a face uses them
    // or not; `base` shifts this subset's indices past the earlier subsets' positions.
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
        // Pops the k % 3 indices already pushed for this face and jumps to its last corner, so ++k
        // starts the next face: at k = 4 one index goes and k becomes 5, then 6.
        out.indices.resize(out.indices.size() - k % 3);
        k += 2 - k % 3;
        continue;
      }
      out.indices.push_back(base + index - first);
    }
  }
}

}  // namespace mossvale
