#include "models/model.h"

#include <algorithm>
#include <new>

#include "assets/archive.h"
#include "device/math/matrix_builders.h"
#include "models/model_loader.h"
#include "models/xfile.h"

#ifndef MOSSVALE_ASSET_PASSWORD
#define MOSSVALE_ASSET_PASSWORD "QF"
#endif

namespace mossvale {
namespace {

constexpr int kAssetArchive = 481;

bool extract_asset(const std::string& name, std::vector<std::uint8_t>& bytes) {
  MemoryFile archive = load_media_resource(kAssetArchive);
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  if (name.size() > 259 ||
      !extract_archive_entry(data, size, name.c_str(), archive, MOSSVALE_ASSET_PASSWORD))
    return false;
  bytes.assign(data, data + size);
  delete[] data;
  return true;
}

}  // namespace

Model::Model(std::string file_name) : file_name_(std::move(file_name)) {}
Model::~Model() = default;

Status Model::load(Device& device) {
  device_ = &device;
  std::vector<std::uint8_t> bytes;
  if (!extract_asset(file_name_, bytes)) return E_FAIL;
  return load_from_memory(bytes, &device, &extract_asset);
}

Status Model::load_from_memory(std::span<const std::uint8_t> bytes, Device* device,
                               const TextureSource& textures, std::string* error) {
  if (device) device_ = device;
  if (file_name_.size() < 2) {
    if (error) *error = "file name too short";
    return E_FAIL;
  }
  try {
    auto file = std::make_unique<ModelFile>();
    file->root = std::make_unique<ModelFrame>();
    XDocument document;
    if (Status s = parse_xfile(bytes, document, error); failed(s)) return s;
    if (Status s = build_model_file(document, *file, device, textures, error); failed(s)) return s;
    file->file_name = file_name_;
    if (current_) {
      auto it = std::find_if(files_.begin(), files_.end(),
                             [&](const auto& f) { return f.get() == current_; });
      if (it != files_.end()) files_.erase(it);
      current_ = nullptr;
    }
    compute_bounding_sphere(*file->root, file->centre, file->radius);
    file->current_time = 0.0f;
    file->root->local = matrix_translation(-file->centre);
    file->root->initial = file->root->local;
    files_.insert(files_.begin(), std::move(file));
    current_ = files_.front().get();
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
  device_->get_transform(D3DTS_WORLD, world);
  Status result = S_OK;
  for (auto& file : files_) {
    update_combined_matrices(*file->root, world);
    // Depth-first: frame, its meshes, its children, its siblings.
    auto draw_tree = [&](auto& self, ModelFrame* frame) -> void {
      for (ModelFrame* f = frame; f; f = f->next_sibling.get()) {
        if (!f->meshes.empty()) {
          device_->set_transform(D3DTS_WORLD, f->combined);
          for (auto& mesh : f->meshes)
            if (Status s = draw_mesh(*mesh, f->combined); failed(s) && succeeded(result)) result = s;
        }
        self(self, f->first_child.get());
      }
    };
    draw_tree(draw_tree, file->root.get());
  }
  device_->set_transform(D3DTS_WORLD, world);
  return result;
}

Status Model::draw_mesh(ModelMesh& mesh, const Matrix4& frame_world) {
  Device& d = *device_;
  if (!mesh.skinned()) {
    const Mesh& m = mesh.skin.mesh;
    d.set_vertex_shader(m.fvf);
    const Format index_format = m.uses_32bit_indices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    const std::size_t index_size = m.uses_32bit_indices() ? 4 : 2;
    for (std::uint32_t i = 0; i < mesh.attribute_group_count; ++i) {
      if (i < mesh.materials.size()) {
        d.set_material(mesh.materials[i]);
        d.set_texture(0, mesh.textures[i]);
      }
      const AttributeRange* range = m.find_subset(i);
      if (!range || range->face_count == 0) continue;
      if (Status s = d.draw_indexed_primitive_up(D3DPT_TRIANGLELIST, range->vertex_start,
                                                  range->vertex_count, range->face_count,
                                                  m.indices.data() + range->face_start * 3 * index_size,
                                                  index_format, m.vertices.data(), m.stride);
          failed(s))
        return s;
    }
    return S_OK;
  }
  if (mesh.generated_for != skinning_method() || !mesh.blended) {
    if (Status s = generate_skinned_mesh(mesh, skinning_method()); failed(s)) return s;
  }
  const BlendedMesh& blended = *mesh.blended;
  const Mesh& m = blended.mesh;
  const std::uint32_t weights = fvf_blend_weights(m.fvf);
  const std::uint32_t out_fvf = (m.fvf & ~FVF_POSITION_MASK) | FVF_XYZ;
  const std::uint32_t out_stride = m.stride - 4 * weights;
  const Format index_format = m.uses_32bit_indices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
  const std::size_t index_size = m.uses_32bit_indices() ? 4 : 2;
  // Vertices are blended here in software into world space, so the device
  // draws them with an identity world matrix.
  std::vector<std::uint8_t> all(static_cast<std::size_t>(m.vertex_count) * out_stride);
  std::vector<std::uint8_t> part;
  d.set_transform(D3DTS_WORLD, Matrix4{});
  d.set_vertex_shader(out_fvf);
  std::uint32_t previous_attrib = 0xFFFFFFFFu;
  Status result = S_OK;
  for (std::uint32_t g = 0; g < blended.combinations.size(); ++g) {
    const BoneCombination& group = blended.combinations[g];
    Matrix4 slots[kMaxBlendInfluences + 1];
    for (std::uint32_t j = 0; j < blended.max_face_influences; ++j) {
      const std::int32_t bone = group.bone_ids[j];
      if (bone >= 0 && static_cast<std::size_t>(bone) < mesh.bone_matrices.size() &&
          mesh.bone_matrices[bone])
        slots[j] = mesh.bone_offsets[bone] * *mesh.bone_matrices[bone];
      else
        slots[j] = frame_world;
    }
    if (group.attrib_id != previous_attrib) {
      previous_attrib = group.attrib_id;
      if (group.attrib_id < mesh.materials.size()) {
        d.set_material(mesh.materials[group.attrib_id]);
        d.set_texture(0, mesh.textures[group.attrib_id]);
      } else {
        d.set_texture(0, nullptr);
      }
    }
    if (group.face_count == 0) continue;
    blend_vertices(blended, group, slots, part);
    std::copy(part.begin(), part.end(), all.begin() + static_cast<std::ptrdiff_t>(group.vertex_start) * out_stride);
    Status s = d.draw_indexed_primitive_up(D3DPT_TRIANGLELIST, group.vertex_start, group.vertex_count,
                                           group.face_count,
                                           m.indices.data() + group.face_start * 3 * index_size,
                                           index_format, all.data(), out_stride);
    if (failed(s)) {
      result = s;
      break;
    }
  }
  d.set_transform(D3DTS_WORLD, frame_world);
  return result;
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
          mesh->generated_for = kSkinningNotGenerated;
        }
        self(self, f->first_child.get());
      }
    };
    release(release, file->root.get());
  }
}

void Model::release_device_resources() {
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
  return frame->meshes.front()->drawable();
}

void Model::collect_frames_containing(std::string_view fragment, std::vector<ModelMesh*>& meshes,
                                      std::vector<const Matrix4*>& matrices,
                                      ModelFrame* start) const {
  if (!start) {
    if (files_.empty()) return;
    start = files_.front()->root.get();
  }
  for (ModelFrame* f = start; f; f = f->next_sibling.get()) {
    if (f->name && f->name->find(fragment) != std::string::npos && !f->meshes.empty() &&
        f->meshes.front()->drawable()) {
      meshes.push_back(f->meshes.front().get());
      matrices.push_back(&f->combined);
    }
    if (f->first_child) collect_frames_containing(fragment, meshes, matrices, f->first_child.get());
  }
}

float Model::bounding_radius() const { return current_ ? current_->radius : 0.0f; }
Vec3 Model::bounding_centre() const { return current_ ? current_->centre : Vec3(); }

}  // namespace mossvale
