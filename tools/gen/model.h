#pragma once
// In-memory model: a frame tree with meshes, materials, skin weights and
// animation sets, as written to a text .X file by write_x_file().
#include <array>
#include <string>
#include <vector>

#include "tools/gen/vecmath.h"

namespace mossvale::gen {

struct Material {
  std::array<float, 4> diffuse{0.8f, 0.8f, 0.8f, 1.0f};
  float power = 10.0f;
  std::array<float, 3> specular{0.1f, 0.1f, 0.1f};
  std::array<float, 3> emissive{0, 0, 0};
  std::string texture;  // empty: untextured
};

// Vertices of one bone's influence.
struct SkinWeights {
  std::string frame;
  std::vector<int> vertices;
  std::vector<float> weights;
  Mat4 offset;  // model space -> bone space at the bind pose
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // one per position
  std::vector<Vec2> uvs;      // one per position, or empty
  std::vector<std::array<int, 3>> faces;
  std::vector<int> face_materials;  // one per face, or empty (= material 0)
  std::vector<Material> materials;
  std::vector<SkinWeights> skin;
  int max_weights_per_vertex = 0;
  int max_weights_per_face = 0;

  int add_vertex(Vec3 p, Vec3 n, Vec2 uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return int(positions.size()) - 1;
  }
  // Appends another mesh's geometry, shifting its material ids by material_base.
  void append(const Mesh& other, int material_base = 0);
  void transform(const Mat4& m);
  void flip_winding();
};

struct Frame {
  std::string name;
  Mat4 matrix;
  std::vector<Mesh> meshes;
  std::vector<Frame> children;

  Frame& add_child(std::string child_name, Mat4 m = {}) {
    children.push_back(Frame{std::move(child_name), m, {}, {}});
    return children.back();
  }
};

struct RotationKey {
  int time;
  Quat value;
};
struct VectorKey {
  int time;
  Vec3 value;
};
struct Animation {
  std::string frame;
  std::vector<RotationKey> rotations;
  std::vector<VectorKey> scales;
  std::vector<VectorKey> positions;
};
struct AnimationSet {
  std::string name;
  std::vector<Animation> animations;
};

struct Model {
  std::vector<Frame> frames;
  std::vector<AnimationSet> animation_sets;
};

// Ticks of animation time per second.
constexpr int kTicksPerSecond = 4800;

// Mean of all mesh vertices in model space (vertices exactly at the origin are
// skipped) and the largest distance from it: how the program centres and sizes
// a loaded model.
struct Bounds {
  Vec3 centre;
  float radius = 0;
  int count = 0;
  Vec3 sum;
};
// Frames whose names start with any of radius_leaves_out, and their
// children, count in the centre but not in the radius.
Bounds model_bounds(const Model& model, const std::vector<std::string>& radius_leaves_out = {});

// Finds a frame by name anywhere in the model (nullptr when absent).
Frame* find_frame(Model& model, const std::string& name);
// The product of frame matrices from the root down to the named frame.
Mat4 frame_to_model(const Model& model, const std::string& name);

}  // namespace mossvale::gen
