/*
 * Turns a parsed .X document into a ModelFile. Builder.dispatch walks each top-level object under
 * the file's root frame, building frames, meshes, animation sets, animations and their keys, and
 * build_model_file then binds each skinned mesh's bones to frames' combined matrices. Each
 * animation is pushed onto file.first_animation as it loads, and its target is looked up by name
 * among the frames built so far, so a frame must come before any animation that refers to it. The
 * file also provides skinned-mesh generation and two size measures: a radius about the origin from
 * initial matrices, and a centroid sphere from local matrices that leaves out far meshes.
 */
#include "models/model_loader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include "device/math/geometry.h"
#include "device/texture_loader.h"

namespace mossvale {
namespace {

class Builder {
 public:
  Builder(ModelFile& file, Device* device, const TextureSource& textures, std::string* error)
      : file_(file), device_(device), textures_(textures), error_(error) {}

  Status dispatch(const XObject& object, ModelFrame& parent) {
    // References only matter inside animations, where load_animation resolves them.
    if (object.reference) return S_OK;
    if (object.type == "Mesh") return load_mesh(object, parent);
    if (object.type == "FrameTransformMatrix") {
      XValueReader r(object);
      Matrix4 m;
      // Sixteen reals fill m in storage order; ok() is checked after the loop, so a short list
      // fails instead of loading a partial matrix.
      for (float& v : m.m) v = r.real();
      if (!r.ok()) return fail("frame matrix incomplete");
      parent.local = m;
      // initial keeps the loaded matrix; radius_about_origin measures with it rather than with
      // local.
      parent.initial = m;
      return S_OK;
    }
    if (object.type == "Frame") {
      // The frame is attached before its children are dispatched, so nested frames and meshes land
      // under it.
      ModelFrame& frame = add_child(parent, new_frame(object));
      for (const XObject& child : object.children)
        if (Status s = dispatch(child, frame); failed(s)) return s;
      return S_OK;
    }
    if (object.type == "AnimationSet") {
      auto set = new_frame(object);
      set->is_animation = true;
      set->is_animation_set = true;
      ModelFrame& added = add_child(parent, std::move(set));
      for (const XObject& child : object.children) {
        // Inside a set, only inline Animation children are loaded; everything else is ignored.
        if (child.reference || child.type != "Animation") continue;
        if (Status s = load_animation(child, added); failed(s)) return s;
      }
      return S_OK;
    }
    if (object.type == "Animation") return load_animation(object, parent);
    if (object.type == "AnimTicksPerSecond") {
      XValueReader r(object);
      const std::uint32_t rate = r.dword();
      // A rate of zero is rejected because describe_model divides animation lengths by this rate.
      if (!r.ok() || rate == 0) return fail("animation ticks per second missing or 0");
      file_.ticks_per_second = static_cast<float>(rate);
      return S_OK;
    }
    return S_OK;  // Header, loose materials and anything else
  }

 private:
  Status fail(const char* why, Status status = E_INVALIDARG) {
    // Only the first message is kept, so failures reported while the load unwinds do not replace
    // the cause.
    if (error_ && error_->empty()) *error_ = why;
    return status;
  }

  static std::unique_ptr<ModelFrame> new_frame(const XObject& object) {
    auto frame = std::make_unique<ModelFrame>();
    // An empty name leaves the frame unnamed, so has_name never matches it.
    if (!object.name.empty()) frame->name = object.name;
    return frame;
  }

  Status load_animation(const XObject& object, ModelFrame& parent) {
    auto animation = new_frame(object);
    animation->is_animation = true;
    animation->enabled = true;
    ModelFrame& a = add_child(parent, std::move(animation));
    // Each animation goes to the front of the list, so the list runs newest first.
    a.next_animation = file_.first_animation;
    file_.first_animation = &a;
    bool has_target = false;
    std::uint32_t seen_types = 0;
    for (const XObject& child : object.children) {
      if (child.reference) {
        // A reference must resolve; references to objects other than frames are skipped, and at
        // most one frame may be named. The frame is found by name in a depth-first search from the
        // root, and the first match wins.
        if (!child.target) return fail("animation refers to an unknown frame");
        if (child.target->type != "Frame") continue;
        if (has_target) return fail("animation refers to a second frame");
        if (child.name.empty()) return fail("animation refers to a frame without a name");
        ModelFrame* target = find_frame_in(file_.root.get(), child.name);
        if (!target) return fail("animation refers to a frame not loaded");
        a.target = target;
        has_target = true;
      } else if (child.type == "Frame") {
        if (Status s = dispatch(child, a); failed(s)) return s;
      } else if (child.type == "AnimationKey") {
        if (Status s = load_keys(child, a, seen_types); failed(s)) return s;
      }
    }
    return S_OK;
  }

  Status load_keys(const XObject& object, ModelFrame& a, std::uint32_t& seen_types) {
    XValueReader r(object);
    const std::uint32_t type = r.dword();
    const std::uint32_t count = r.dword();
    if (!r.ok()) return fail("animation key block incomplete");
    // Values per key by type: 0 (rotation) needs 4, 1 (scale) and 2 (position) need 3, and 4
    // (matrix) needs 16. Any other type gives 0 and fails.
    const std::uint32_t needed = type == 0 ? 4 : type == 1 || type == 2 ? 3 : type == 4 ? 16 : 0;
    if (needed == 0) return fail("unknown animation key type");
    // One bit per type; the type is at most 4 once the check above has passed, so the shift stays
    // in range.
    if (seen_types & (1u << type)) return fail("second key block of one type");
    seen_types |= 1u << type;
    // Each key takes at least 2 + needed values, which bounds count before the loop: with 100
    // values left, position keys allow at most 100 / 5 = 20.
    if (count > r.remaining() / (2 + needed)) return fail("animation key count beyond the data");
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t time = r.dword();
      const std::uint32_t values = r.dword();
      if (!r.ok() || values < needed || values > r.remaining()) return fail("animation key with too few values");
      float v[16] = {};
      for (std::uint32_t i = 0; i < needed; ++i) v[i] = r.real();
      // Extra values beyond what the type needs are skipped.
      r.skip(values - needed);
      if (!r.ok()) return fail("animation key incomplete");
      switch (type) {
        // The file's first value goes last in the Quaternion constructor.
        case 0: a.rotation_keys.push_back({time, Quaternion(v[1], v[2], v[3], v[0])}); break;
        case 1: a.scale_keys.push_back({time, Vec3(v[0], v[1], v[2])}); break;
        case 2: a.position_keys.push_back({time, Vec3(v[0], v[1], v[2])}); break;
        default: {
          MatrixKey key;
          key.time = time;
          for (int i = 0; i < 16; ++i) key.value.m[i] = v[i];
          a.matrix_keys.push_back(key);
        }
      }
    }
    return S_OK;
  }

  Status load_mesh(const XObject& object, ModelFrame& parent) {
    auto mesh = std::make_unique<ModelMesh>();
    if (!object.name.empty()) mesh->name = object.name;
    // Far meshes are flagged here by name prefix.
    mesh->far = std::string_view(object.name).starts_with(kFarMeshPrefix);
    std::string reason;
    if (Status s = load_skin_mesh(object, 0, mesh->skin, &reason); failed(s)) {
      // The mesh loader's own reason becomes the error when none is set yet.
      if (error_ && error_->empty()) *error_ = reason;
      return s;
    }
    // Bone matrices stay null until bind_bones runs, after the whole document is loaded.
    if (mesh->skin.has_bones()) {
      for (const SkinBone& bone : mesh->skin.bones) {
        mesh->bone_names.push_back(bone.name);
        mesh->bone_offsets.push_back(bone.offset);
      }
      mesh->bone_matrices.assign(mesh->bone_names.size(), nullptr);
      mesh->adjacency = mesh->skin.adjacency;
      reason.clear();
      // Every skinned mesh is generated for non-indexed blending at load.
      if (Status s = generate_skinned_mesh(*mesh, kSkinningNonIndexed, &reason); failed(s))
        return fail(("skinned mesh cannot be blended: " + reason).c_str(), s);
    } else {
      // Without bones there is one attribute group per material.
      mesh->attribute_group_count = static_cast<std::uint32_t>(mesh->skin.materials.size());
    }
    if (!mesh->skin.materials.empty()) {
      for (const ExtendedMaterial& m : mesh->skin.materials) {
        mesh->materials.push_back(m.material);
        mesh->texture_names.push_back(m.texture_filename);
        // Materials, texture names and textures are pushed together, so index i refers to the same
        // material in all three.
        mesh->textures.push_back(load_texture(m.texture_filename));
      }
    } else {
      // No materials in the file: one grey default, drawn for every face.
      Material m;
      m.diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
      m.specular = {0.5f, 0.5f, 0.5f, 0.0f};
      mesh->materials.push_back(m);
      mesh->texture_names.emplace_back();
      mesh->textures.emplace_back();
      // A skinned mesh already took its group count from the bone combinations, and a mesh without
      // faces has no group.
      if (!mesh->skinned() && mesh->skin.mesh.face_count > 0) mesh->attribute_group_count = 1;
    }
    // Meshes are inserted at the front, so a frame's meshes run newest first.
    parent.meshes.insert(parent.meshes.begin(), std::move(mesh));
    return S_OK;
  }

  // Materials naming the same picture share one texture: a creature's dozen
  // parts draw as one batch (models/model_batch.h), and the picture is
  // decoded once. A name that failed to load is not tried again.
  TexturePtr load_texture(const std::string& name) {
    // Without a name, device or texture source, nothing is loaded and nothing is cached.
    if (name.empty() || !device_ || !textures_) return nullptr;
    // Failed names are cached as null too, so they return null without retrying.
    if (auto known = loaded_.find(name); known != loaded_.end()) return known->second;
    TexturePtr texture;
    std::vector<std::uint8_t> bytes;
    // A source that fails or returns no bytes leaves the texture null, and a failed create resets
    // it to null.
    if (textures_(name, bytes) && !bytes.empty() &&
        failed(create_texture_from_file_in_memory(*device_, bytes.data(), bytes.size(), texture)))
      texture.reset();
    loaded_.emplace(name, texture);
    return texture;
  }

  ModelFile& file_;
  Device* device_;
  const TextureSource& textures_;
  std::string* error_;
  std::map<std::string, TexturePtr> loaded_;
};

// Points each skinned mesh's bone slots at the combined matrix of the frame with that bone's name,
// taking the first depth-first match from the root.
void bind_bones(ModelFrame* frame, ModelFrame* root) {
  for (ModelFrame* f = frame; f; f = f->next_sibling.get()) {
    for (auto& mesh : f->meshes) {
      for (std::size_t i = 0; i < mesh->bone_names.size(); ++i) {
        if (ModelFrame* bone = find_frame_in(root, mesh->bone_names[i])) {
          mesh->bone_matrices[i] = &bone->combined;
        } else {
          // A bone that names no frame follows the mesh's own frame, unbent.
          mesh->bone_matrices[i] = &f->combined;
          // With an identity offset the vertices follow the mesh's frame as loaded.
          mesh->bone_offsets[i] = Matrix4{};
        }
      }
    }
    bind_bones(f->first_child.get(), root);
  }
}

// Visits the world position of every vertex of every drawable, non-far mesh. Positions exactly at
// the origin are skipped, so they neither move the centre nor count toward it.
template <typename Visit>
void walk_vertices(const ModelFrame* frame, const Matrix4& parent, Visit& visit) {
  for (const ModelFrame* f = frame; f; f = f->next_sibling.get()) {
    const Matrix4 product = f->local * parent;
    for (const auto& mesh : f->meshes) {
      const Mesh* m = mesh->drawable();
      if (!m || mesh->far) continue;
      for (std::uint32_t v = 0; v < m->vertex_count; ++v) {
        const Vec3 p = m->position(v);
        if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) continue;
        visit(transform_point(p, product));
      }
    }
    // Children receive this frame's product as their parent matrix.
    walk_vertices(f->first_child.get(), product, visit);
  }
}

}  // namespace

// The old blended mesh is dropped first, so a failed conversion leaves blended null and drawable()
// returns null.
Status generate_skinned_mesh(ModelMesh& mesh, int method, std::string* error) {
  mesh.blended.reset();
  auto blended = std::make_unique<BlendedMesh>();
  if (Status s = convert_to_blended_mesh(mesh.skin, *blended, error); failed(s)) return s;
  mesh.attribute_group_count = static_cast<std::uint32_t>(blended->combinations.size());
  mesh.max_face_influences = blended->max_face_influences;
  mesh.blended = std::move(blended);
  mesh.generated_for = method;
  return S_OK;
}

// A frame whose name starts with any non-empty skipped prefix is left out together with its whole
// subtree. Far meshes are included here, and the result is 0 when no vertex counts.
float radius_about_origin(const ModelFrame& root, std::span<const std::string_view> skipped_prefixes) {
  auto skipped = [&](const ModelFrame& f) {
    return f.name && std::any_of(skipped_prefixes.begin(), skipped_prefixes.end(), [&](std::string_view prefix) {
             return !prefix.empty() && std::string_view(*f.name).starts_with(prefix);
           });
  };
  float largest = 0.0f;
  // The lambda receives itself as `self` so that it can recurse.
  auto visit = [&](const ModelFrame* frame, const Matrix4& parent, auto& self) -> void {
    for (const ModelFrame* f = frame; f; f = f->next_sibling.get()) {
      if (skipped(*f)) continue;
      const Matrix4 product = f->initial * parent;
      for (const auto& mesh : f->meshes) {
        const Mesh* m = mesh->drawable();
        if (!m) continue;
        for (std::uint32_t v = 0; v < m->vertex_count; ++v) {
          const Vec3 p = m->position(v);
          if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) continue;
          // Squared lengths are compared and the square root is taken once at the end.
          largest = std::max(largest, vec_length_sq(transform_point(p, product)));
        }
      }
      self(f->first_child.get(), product, self);
    }
  };
  visit(&root, Matrix4{}, visit);
  return std::sqrt(largest);
}

// Two passes: the first averages the vertex positions to find the centre, and the second finds the
// farthest vertex from it. Vertices at (2,0,0) and (4,0,0) give centre (3,0,0) and radius 1.
void compute_bounding_sphere(const ModelFrame& root, Vec3& centre, float& radius) {
  Vec3 sum;
  std::uint64_t count = 0;
  auto add = [&](const Vec3& p) {
    sum += p;
    ++count;
  };
  walk_vertices(&root, Matrix4{}, add);
  // With no vertices, the sphere is the origin with radius 0.
  if (count == 0) {
    centre = Vec3();
    radius = 0.0f;
    return;
  }
  centre = sum / static_cast<float>(count);
  float largest = 0.0f;
  auto farthest = [&](const Vec3& p) { largest = std::max(largest, vec_length_sq(p - centre)); };
  walk_vertices(&root, Matrix4{}, farthest);
  radius = std::sqrt(largest);
}

Status build_model_file(const XDocument& document, ModelFile& file, Device* device,
                        const TextureSource& textures, std::string* error) {
  try {
    Builder builder(file, device, textures, error);
    for (const XObject& object : document.objects)
      if (Status s = builder.dispatch(object, *file.root); failed(s)) return s;
    // Runs after every frame exists, so each bone name can be searched across the whole tree.
    bind_bones(file.root.get(), file.root.get());
    return S_OK;
  } catch (const std::bad_alloc&) {
    // An allocation failure replaces any error message already set.
    if (error) *error = "out of memory";
    return E_OUTOFMEMORY;
  }
}

}  // namespace mossvale
