/*
 * Loads .X models into a list of ModelFile frame trees, newest first, recentring each on its
 * bounding sphere, and draws or batches them. draw and add_to_batch both refresh combined matrices
 * from a world matrix, then walk each tree frame by frame, children before siblings. Skinned
 * meshes get their blended form generated on first use or when the skinning method changes;
 * draw_mesh then blends on the device when its caps allow enough matrices, otherwise on the CPU.
 * Name lookups search only the front file.
 */
#include "models/model.h"

#include <algorithm>
#include <new>

#include "assets/media_archives.h"
#include "device/math/matrix_builders.h"
#include "models/mesh_draw.h"
#include "models/model_batch.h"
#include "models/model_loader.h"
#include "models/xfile.h"


namespace mossvale {
namespace {

bool extract_asset(const std::string& name, std::vector<std::uint8_t>& bytes) {
  // Names over 259 characters are refused before the archive is searched; an empty entry also
  // counts as missing.
  if (name.size() > 259) return false;
  bytes = extract_asset_entry(name);
  return !bytes.empty();
}

// The matrix of influence slot j of a group: the bone's offset times the
// bone frame's combined matrix (the mesh's frame for an empty slot).
Matrix4 slot_matrix(const ModelMesh& mesh, std::int32_t bone, const Matrix4& frame_world) {
  // A bone index of -1, out of range or with a null matrix pointer falls back to the frame's world
  // matrix.
  if (bone >= 0 && static_cast<std::size_t>(bone) < mesh.bone_matrices.size() && mesh.bone_matrices[bone])
    return mesh.bone_offsets[bone] * *mesh.bone_matrices[bone];
  return frame_world;
}

void set_group_material(Device& d, const ModelMesh& mesh, std::uint32_t attrib) {
  // An attribute past the materials clears the texture but leaves the previous material set.
  if (attrib < mesh.materials.size()) {
    d.set_material(mesh.materials[attrib]);
    d.set_texture(0, mesh.textures[attrib]);
  } else {
    d.set_texture(0, nullptr);
  }
}

bool has_far_meshes_in(const ModelFrame* frame) {
  // Walks siblings and recurses into children; the first far mesh anywhere ends the search.
  for (const ModelFrame* f = frame; f; f = f->next_sibling.get()) {
    for (const auto& mesh : f->meshes)
      if (mesh->far) return true;
    if (has_far_meshes_in(f->first_child.get())) return true;
  }
  return false;
}

}  // namespace

Model::Model(std::string file_name) : file_name_(std::move(file_name)) {}
Model::~Model() = default;

Status Model::load(Device& device) {
  // The device is kept even when the entry turns out to be missing.
  device_ = &device;
  std::vector<std::uint8_t> bytes;
  if (!extract_asset(file_name_, bytes)) return E_FAIL;
  // The same archive reader serves as the texture source.
  return load_from_memory(bytes, &device, &extract_asset);
}

Status Model::load_from_memory(std::span<const std::uint8_t> bytes, Device* device,
                               const TextureSource& textures, std::string* error) {
  if (device) device_ = device;
  // Applies to memory loads too: a model needs a file name of at least two characters.
  if (file_name_.size() < 2) {
    if (error) *error = "file name too short";
    return E_FAIL;
  }
  try {
    // Built apart from files_, so a parse or build failure returns with the loaded file untouched.
    auto file = std::make_unique<ModelFile>();
    file->root = std::make_unique<ModelFrame>();
    XDocument document;
    if (Status s = parse_xfile(bytes, document, error); failed(s)) return s;
    if (Status s = build_model_file(document, *file, device, textures, error); failed(s)) return s;
    file->file_name = file_name_;
    // A successful load replaces the file current_ points at instead of adding one beside it.
    if (current_) {
      auto it = std::find_if(files_.begin(), files_.end(),
                             [&](const auto& f) { return f.get() == current_; });
      if (it != files_.end()) files_.erase(it);
      current_ = nullptr;
    }
    // The sphere is measured before the root is moved; the root's local and initial matrices then
    // both carry the shift by -centre, so the sphere's centre lands at the model's origin.
    compute_bounding_sphere(*file->root, file->centre, file->radius);
    file->has_far_meshes = has_far_meshes_in(file->root.get());
    file->current_time = 0.0f;
    file->root->local = matrix_translation(-file->centre);
    file->root->initial = file->root->local;
    files_.insert(files_.begin(), std::move(file));
    current_ = files_.front().get();
    // Runs once the new file is in place at the front.
    build_animation_sets();
    return S_OK;
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory";
    return E_OUTOFMEMORY;
  }
}

Status Model::draw() {
  if (!device_) return E_FAIL;
  Matrix4 world;
  // The caller's world matrix is the base of every frame's combined matrix and is put back after
  // drawing.
  device_->get_transform(D3DTS_WORLD, world);
  Status result = S_OK;
  for (auto& file : files_) {
    update_combined_matrices(*file->root, world);
    // Depth-first: frame, its meshes, its children, its siblings.
    auto draw_tree = [&](auto& self, ModelFrame* frame) -> void {
      for (ModelFrame* f = frame; f; f = f->next_sibling.get()) {
        if (!f->meshes.empty()) {
          device_->set_transform(D3DTS_WORLD, f->combined);
          for (auto& mesh : f->meshes) {
            if (mesh->far) continue;  // the coarse twin is for batches drawn small
            // The first failure is reported, but drawing goes on with the remaining meshes.
            if (Status s = draw_mesh(*mesh, f->combined); failed(s) && succeeded(result)) result = s;
          }
        }
        self(self, f->first_child.get());
      }
    };
    draw_tree(draw_tree, file->root.get());
  }
  device_->set_transform(D3DTS_WORLD, world);
  return result;
}

Status Model::add_to_batch(ModelBatch& batch, const Matrix4& world, bool far) {
  // Statics, so the lambdas below can return references for attributes past the mesh's tables.
  static const Material kNoMaterial;
  static const TexturePtr kNoTexture;
  // Reused between calls so its allocation persists.
  std::vector<std::uint8_t>& blended_vertices = blend_scratch_;
  for (auto& file : files_) {
    update_combined_matrices(*file->root, world);
    // A file without a coarse twin gives its normal meshes even when far is asked.
    const bool far_meshes = far && file->has_far_meshes;
    auto add_tree = [&](auto& self, ModelFrame* frame) -> Status {
      for (ModelFrame* f = frame; f; f = f->next_sibling.get()) {
        for (auto& owned : f->meshes) {
          ModelMesh& mesh = *owned;
          // Only meshes whose far flag matches are taken; with far false the twins are skipped, as
          // in draw.
          if (mesh.far != far_meshes) continue;
          auto material = [&](std::uint32_t attrib) -> const Material& {
            return attrib < mesh.materials.size() ? mesh.materials[attrib] : kNoMaterial;
          };
          auto texture = [&](std::uint32_t attrib) -> const TexturePtr& {
            return attrib < mesh.textures.size() ? mesh.textures[attrib] : kNoTexture;
          };
          if (!mesh.skinned()) {
            for (std::uint32_t i = 0; i < mesh.attribute_group_count; ++i)
              batch.add_subset(mesh.skin.mesh, i, f->combined, material(i), texture(i));
            continue;
          }
          // Regenerated when the skinning method changed or the blended copy was released.
          if (mesh.generated_for != skinning_method() || !mesh.blended) {
            if (Status s = generate_skinned_mesh(mesh, skinning_method()); failed(s)) return s;
          }
          const BlendedMesh& blended = *mesh.blended;
          // The blended vertices hold final positions, so the output format drops the weights for
          // plain XYZ.
          const std::uint32_t out_fvf = (blended.mesh.fvf & ~FVF_POSITION_MASK) | FVF_XYZ;
          for (const BoneCombination& group : blended.combinations) {
            if (group.face_count == 0) continue;
            Matrix4 slots[kMaxBlendInfluences + 1];
            // Only the first max_face_influences slots are filled; the rest stay unused.
            for (std::uint32_t j = 0; j < blended.max_face_influences; ++j)
              slots[j] = slot_matrix(mesh, group.bone_ids[j], f->combined);
            blend_vertices(blended, group, slots, blended_vertices);
            const AttributeRange faces{group.attrib_id, group.face_start, group.face_count, group.vertex_start,
                                       group.vertex_count};
            batch.add_world_vertices(out_fvf, blended_vertices.data(), group.vertex_count, blended.mesh, faces,
                                     material(group.attrib_id), texture(group.attrib_id));
          }
        }
        // Unlike draw, any failure stops the walk and is returned at once.
        if (Status s = self(self, f->first_child.get()); failed(s)) return s;
      }
      return S_OK;
    };
    if (Status s = add_tree(add_tree, file->root.get()); failed(s)) return s;
  }
  return S_OK;
}

Status Model::draw_mesh(ModelMesh& mesh, const Matrix4& frame_world) {
  Device& d = *device_;
  if (!mesh.skinned()) {
    // When i has no material, the previous material and texture stay set.
    for (std::uint32_t i = 0; i < mesh.attribute_group_count; ++i) {
      if (i < mesh.materials.size()) {
        d.set_material(mesh.materials[i]);
        d.set_texture(0, mesh.textures[i]);
      }
      if (Status s = draw_mesh_subset(d, mesh.skin.mesh, i); failed(s)) return s;
    }
    return S_OK;
  }
  if (mesh.generated_for != skinning_method() || !mesh.blended) {
    if (Status s = generate_skinned_mesh(mesh, skinning_method()); failed(s)) return s;
  }
  const BlendedMesh& blended = *mesh.blended;
  DeviceCaps caps;
  // A failed caps query counts as no blending; a device blending 4 matrices takes a mesh needing
  // 3, one blending 2 does not.
  const bool device_blends = succeeded(d.get_device_caps(caps)) &&
                             caps.max_vertex_blend_matrices >= blended.max_face_influences;
  const Status result = device_blends ? draw_blended_on_device(mesh, frame_world)
                                      : draw_blended_in_software(mesh, frame_world);
  // The bone matrices took the world slot; the frame's other meshes want theirs back.
  d.set_transform(D3DTS_WORLD, frame_world);
  return result;
}

// The device blends: world matrix j per influence slot (set only when the
// slot's bone changes from the previous group), vertex blending with one
// weight fewer than influences.
Status Model::draw_blended_on_device(ModelMesh& mesh, const Matrix4& frame_world) {
  Device& d = *device_;
  const BlendedMesh& blended = *mesh.blended;
  const Mesh& m = blended.mesh;
  d.set_render_state(D3DRS_VERTEXBLEND, blended.max_face_influences - 1);
  const BoneCombination* previous = nullptr;
  Status result = S_OK;
  for (const BoneCombination& group : blended.combinations) {
    for (std::uint32_t j = 0; j < blended.max_face_influences; ++j) {
      const std::int32_t bone = group.bone_ids[j];
      // Slots with bone -1 are never set.
      if (bone != -1 && (!previous || previous->bone_ids[j] != bone))
        d.set_transform(D3DTS_WORLDMATRIX(j), slot_matrix(mesh, bone, frame_world));
    }
    // Material and texture change only when the attribute id differs from the group before.
    if (!previous || previous->attrib_id != group.attrib_id) set_group_material(d, mesh, group.attrib_id);
    previous = &group;
    // The subset id is the group's position in combinations, so the blended mesh's attribute table
    // is keyed by group.
    result = draw_mesh_subset(d, m, static_cast<std::uint32_t>(&group - blended.combinations.data()));
    if (failed(result)) break;
  }
  // Blending is switched off even after a failed draw.
  d.set_render_state(D3DRS_VERTEXBLEND, 0);
  return result;
}

// Devices that blend fewer matrices than a face needs: the vertices are
// blended here into world space and drawn with an identity world matrix.
Status Model::draw_blended_in_software(ModelMesh& mesh, const Matrix4& frame_world) {
  Device& d = *device_;
  const BlendedMesh& blended = *mesh.blended;
  const Mesh& m = blended.mesh;
  const std::uint32_t weights = fvf_blend_weights(m.fvf);
  const std::uint32_t out_fvf = (m.fvf & ~FVF_POSITION_MASK) | FVF_XYZ;
  // Each weight is 4 bytes: XYZB2 with a normal, stride 32, comes out at 24.
  const std::uint32_t out_stride = m.stride - 4 * weights;
  const Format index_format = m.uses_32bit_indices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
  const std::size_t index_size = m.uses_32bit_indices() ? 4 : 2;
  // Each group's vertices are copied to vertex_start in one whole-mesh buffer, so indices into the
  // whole mesh find the group's blended vertices.
  std::vector<std::uint8_t> all(static_cast<std::size_t>(m.vertex_count) * out_stride);
  std::vector<std::uint8_t> part;
  d.set_transform(D3DTS_WORLD, Matrix4{});
  d.set_vertex_shader(out_fvf);
  const BoneCombination* previous = nullptr;
  for (const BoneCombination& group : blended.combinations) {
    Matrix4 slots[kMaxBlendInfluences + 1];
    for (std::uint32_t j = 0; j < blended.max_face_influences; ++j)
      slots[j] = slot_matrix(mesh, group.bone_ids[j], frame_world);
    // Materials are set even for empty groups, before those are skipped.
    if (!previous || previous->attrib_id != group.attrib_id) set_group_material(d, mesh, group.attrib_id);
    previous = &group;
    if (group.face_count == 0) continue;
    blend_vertices(blended, group, slots, part);
    std::copy(part.begin(), part.end(), all.begin() + static_cast<std::ptrdiff_t>(group.vertex_start) * out_stride);
    const Status s = d.draw_indexed_primitive_up(D3DPT_TRIANGLELIST, group.vertex_start, group.vertex_count,
                                                 group.face_count, m.indices.data() + group.face_start * 3 * index_size,
                                                 index_format, all.data(), out_stride);
    if (failed(s)) return s;
  }
  return S_OK;
}

void Model::update_frame_matrices(const Matrix4& world) {
  for (auto& file : files_) update_combined_matrices(*file->root, world);
}

void Model::release_meshes() {
  for (auto& file : files_) {
    auto release = [](auto& self, ModelFrame* frame) -> void {
      for (ModelFrame* f = frame; f; f = f->next_sibling.get()) {
        for (auto& mesh : f->meshes) {
          if (!mesh->skinned()) continue;
          mesh->blended.reset();
          // Together with the reset above, the next draw or add_to_batch regenerates the blended
          // mesh.
          mesh->generated_for = kSkinningNotGenerated;
        }
        self(self, f->first_child.get());
      }
    };
    release(release, file->root.get());
  }
}

void Model::release_device_resources() {
  // Drops all files and sets; draw returns E_FAIL until a load sets a device again.
  device_ = nullptr;
  files_.clear();
  current_ = nullptr;
  sets_.clear();
}

ModelFrame* Model::find_frame(std::string_view name) const {
  if (files_.empty()) return nullptr;
  return find_frame_in(files_.front()->root.get(), name);
}

const Mesh* Model::find_mesh(std::string_view name) const {
  ModelFrame* frame = find_frame(name);
  if (!frame || frame->meshes.empty()) return nullptr;
  // Returns whatever drawable() gives for the frame's first mesh; later meshes are not looked at.
  return frame->meshes.front()->drawable();
}

void Model::collect_frames_containing(std::string_view fragment, std::vector<ModelMesh*>& meshes,
                                      std::vector<const Matrix4*>& matrices,
                                      ModelFrame* start) const {
  // With no start the search begins at the newest file's root.
  if (!start) {
    if (files_.empty()) return;
    start = files_.front()->root.get();
  }
  for (ModelFrame* f = start; f; f = f->next_sibling.get()) {
    // A frame counts only when named, its name contains fragment and its first mesh is drawable;
    // only that first mesh is collected.
    if (f->name && f->name->find(fragment) != std::string::npos && !f->meshes.empty() &&
        f->meshes.front()->drawable()) {
      meshes.push_back(f->meshes.front().get());
      matrices.push_back(&f->combined);
    }
    // Children are visited before the next sibling, so results come in depth-first order.
    if (f->first_child) collect_frames_containing(fragment, meshes, matrices, f->first_child.get());
  }
}

// 0 with no file loaded.
float Model::bounding_radius() const { return current_ ? current_->radius : 0.0f; }

float Model::bounding_radius_without(std::span<const std::string_view> frame_prefixes) const {
  if (current_ == nullptr || !current_->root) return 0.0f;
  return radius_about_origin(*current_->root, frame_prefixes);
}
Vec3 Model::bounding_centre() const { return current_ ? current_->centre : Vec3(); }

}  // namespace mossvale
