#pragma once
// A .X model: its frame hierarchy with meshes, materials and textures, its
// bounding sphere (the model is recentred on it), drawing, lookups by frame
// name, and the frame animation (animation sets played by an AnimationState).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "models/model_frame.h"
#include "platform/status.h"

namespace mossvale {

class ModelBatch;

// Playback rate of files that do not give their own.
inline constexpr float kAnimationTicksPerSecond = 4800.0f;

struct ModelFile {
  std::unique_ptr<ModelFrame> root;
  Vec3 centre;
  float radius = 1.0f;
  std::string file_name;
  ModelFrame* first_animation = nullptr;  // all animations of the file, newest first
  float current_time = 0.0f;
  float ticks_per_second = kAnimationTicksPerSecond;  // the file's AnimTicksPerSecond, if it gives one
  bool has_far_meshes = false;  // a coarse twin for drawing small (kFarMeshPrefix)
};

// Playback state of one individual; copied between the model and its users.
struct AnimationState {
  std::int32_t index = -1;  // entry of the animation-set table, -1 = none
  std::int32_t loops_left = 100000;
  float time = 0.0f;        // ticks
  float length = 0.0f;      // ticks: the wrap period
};

struct AnimationSetEntry {
  ModelFrame* set = nullptr;
  float length = 0.0f;
};

// Where the textures named by materials come from: fills bytes and returns
// true, or returns false when there is no such texture.
using TextureSource = std::function<bool(const std::string& name, std::vector<std::uint8_t>& bytes)>;

class Model {
 public:
  explicit Model(std::string file_name = {});
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  const std::string& file_name() const { return file_name_; }
  void set_file_name(std::string name) { file_name_ = std::move(name); }

  // Loads the entry named by the file name from the asset archive; material
  // textures come from the same archive.
  Status load(Device& device);
  // Loads from bytes in memory. device may be null (no textures are made
  // then); textures may be empty (every material untextured).
  Status load_from_memory(std::span<const std::uint8_t> bytes, Device* device,
                          const TextureSource& textures, std::string* error = nullptr);

  Status draw();
  // Adds the model as posed now, placed by `world`, to a batch of draws
  // (models/model_batch.h) instead of drawing it: the same faces, materials
  // and textures as draw() under that world matrix. With `far` a file's
  // coarse twin (kFarMeshPrefix) goes instead of its other meshes, where the
  // file has one.
  Status add_to_batch(ModelBatch& batch, const Matrix4& world, bool far = false);
  // Whether the newest file carries a coarse twin.
  bool has_far_meshes() const { return current_ != nullptr && current_->has_far_meshes; }
  void update_frame_matrices(const Matrix4& world);
  void release_meshes();
  void release_device_resources();

  ModelFrame* find_frame(std::string_view name) const;
  const Mesh* find_mesh(std::string_view name) const;
  void collect_frames_containing(std::string_view fragment, std::vector<ModelMesh*>& meshes,
                                 std::vector<const Matrix4*>& matrices,
                                 ModelFrame* start = nullptr) const;
  float bounding_radius() const;
  // The bounding radius about the same centre over the frames whose names
  // start with none of the prefixes (a left-out frame leaves out its children).
  float bounding_radius_without(std::span<const std::string_view> frame_prefixes) const;
  Vec3 bounding_centre() const;

  // Animation.
  int animation_count() const { return static_cast<int>(sets_.size()); }
  const std::string* animation_name(int index) const;
  int find_animation(std::string_view name) const;
  float animation_length(int index) const;
  void play(const AnimationState& state);
  void enable_animation(int index, bool on);
  const AnimationState& animation_state() const { return state_; }
  // Advances the playback by dt seconds at the newest file's ticks per second.
  void advance(float dt);
  float ticks_per_second() const { return current_ ? current_->ticks_per_second : kAnimationTicksPerSecond; }

  // For inspection (tools, tests).
  const ModelFile* current_file() const { return current_; }
  std::size_t file_count() const { return files_.size(); }
  const std::vector<AnimationSetEntry>& animation_sets() const { return sets_; }
  Device* device() const { return device_; }
  int skinning_method() const { return kSkinningNonIndexed; }

 private:
  void build_animation_sets();
  Status draw_mesh(ModelMesh& mesh, const Matrix4& frame_world);
  Status draw_blended_on_device(ModelMesh& mesh, const Matrix4& frame_world);
  Status draw_blended_in_software(ModelMesh& mesh, const Matrix4& frame_world);

  std::string file_name_;
  Device* device_ = nullptr;
  std::vector<std::unique_ptr<ModelFile>> files_;  // newest first
  ModelFile* current_ = nullptr;
  std::vector<AnimationSetEntry> sets_;
  AnimationState state_;
  std::vector<std::uint8_t> blend_scratch_;  // add_to_batch's blended vertices
};

// Moves a playback state on by dt seconds at the given rate (the model's
// ticks_per_second()): wraps at its length, counts the loops and ends the
// animation (index -1) when they run out. False when no animation plays
// afterwards. Model::advance does this and then poses the frames; individuals
// sharing a model step their own states with it.
bool advance_animation_state(AnimationState& state, float dt,
                             float ticks_per_second = kAnimationTicksPerSecond);

// Samples one animation at `time` with wrap period `length` (one step of advance;
// exposed for tests).
void sample_animation(ModelFrame& animation, float time, float length);

}  // namespace mossvale
