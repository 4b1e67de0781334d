#pragma once
// The frame hierarchy of a loaded .X model: frames with their matrices and
// meshes, and the animation frames (animation sets and animations) with their
// keys.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/d3d_types.h"
#include "device/device.h"
#include "device/math/matrix4.h"
#include "device/math/quaternion.h"
#include "device/math/vec3.h"
#include "models/skin_mesh.h"

namespace mossvale {

// Skinning method a skinned mesh's drawable mesh was generated for.
inline constexpr int kSkinningNotGenerated = 3;
inline constexpr int kSkinningNonIndexed = 0;  // non-indexed vertex blending

struct ModelFrame;

// Meshes whose names start with this are a model's coarse twin: drawn
// instead of the model's other meshes while it is small on the screen, and
// left out of everything else (drawing up close, the bounding sphere).
inline constexpr std::string_view kFarMeshPrefix = "far_";

struct ModelMesh {
  std::optional<std::string> name;
  bool far = false;  // named with kFarMeshPrefix
  SkinMesh skin;                       // the loaded mesh (drawable itself when it has no bones)
  std::unique_ptr<BlendedMesh> blended;  // drawable of a skinned mesh; null until generated
  std::vector<Material> materials;
  std::vector<TexturePtr> textures;    // one per material, each possibly null
  std::vector<std::string> texture_names;  // as the file names them (empty: none)
  std::uint32_t attribute_group_count = 0;
  // Skinned meshes only.
  std::vector<std::string> bone_names;
  std::vector<Matrix4> bone_offsets;
  std::vector<const Matrix4*> bone_matrices;  // the bone frames' combined matrices
  std::vector<std::uint32_t> adjacency;
  std::uint32_t max_face_influences = 1;
  int generated_for = kSkinningNotGenerated;

  bool skinned() const { return !bone_names.empty(); }
  // The mesh drawn: the blended mesh of a skinned mesh (null while released),
  // otherwise the loaded mesh.
  const Mesh* drawable() const;
};

template <typename T>
struct Key {
  std::uint32_t time = 0;
  T value{};
};
using VectorKey = Key<Vec3>;
using QuaternionKey = Key<Quaternion>;
using MatrixKey = Key<Matrix4>;

struct ModelFrame {
  ModelFrame() = default;
  ~ModelFrame();  // destroys the sibling chain iteratively
  ModelFrame(const ModelFrame&) = delete;
  ModelFrame& operator=(const ModelFrame&) = delete;

  std::optional<std::string> name;
  Matrix4 local;
  Matrix4 post;
  Matrix4 initial;
  Matrix4 combined;
  std::vector<std::unique_ptr<ModelMesh>> meshes;  // newest first
  std::unique_ptr<ModelFrame> first_child;
  std::unique_ptr<ModelFrame> next_sibling;

  // Animation sets and animations.
  bool is_animation = false;  // an animation set or an animation
  bool is_animation_set = false;
  bool enabled = false;       // animations: sampled by advance()
  ModelFrame* target = nullptr;
  std::vector<VectorKey> position_keys;
  std::vector<QuaternionKey> rotation_keys;  // x, y, z, w as stored
  std::vector<VectorKey> scale_keys;
  std::vector<MatrixKey> matrix_keys;
  ModelFrame* next_animation = nullptr;

  bool has_name(std::string_view n) const { return name && *name == n; }
};

// Adds child under parent: the first child takes the first-child link, every
// later one goes directly behind the first child (A, B, C end up A, C, B).
ModelFrame& add_child(ModelFrame& parent, std::unique_ptr<ModelFrame> child);

// Depth-first search (the frame, its first child's subtree, its next siblings)
// for the first frame with this exact name.
ModelFrame* find_frame_in(ModelFrame* start, std::string_view name);

// combined = local * parent * post for start, its children and its siblings.
void update_combined_matrices(ModelFrame& start, const Matrix4& parent);

}  // namespace mossvale
