#pragma once
// What the web needs from the forest model's "proto_frame" frame: its combined
// matrix (which places the web in the world) and, when the frame has a mesh,
// the positions of the mesh's vertices in vertex order. The scene adapts its
// model frame to this interface; tests and tools use PlainProtoFrame.
#include <cstddef>
#include <vector>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

class ProtoFrameSource {
 public:
  virtual ~ProtoFrameSource() = default;
  // The frame's combined matrix; it must outlive the web's use of it.
  virtual const Matrix4* combined_matrix() const = 0;
  virtual bool has_mesh() const = 0;
  virtual std::size_t vertex_count() const = 0;
  // Position of vertex i (the first three floats of the vertex), i < vertex_count().
  virtual Vec3 vertex_position(std::size_t i) const = 0;
};

// A proto frame made of a matrix and a list of vertex positions.
struct PlainProtoFrame final : ProtoFrameSource {
  Matrix4 matrix;
  bool mesh_present = true;
  std::vector<Vec3> vertices;

  const Matrix4* combined_matrix() const override { return &matrix; }
  bool has_mesh() const override { return mesh_present; }
  std::size_t vertex_count() const override { return vertices.size(); }
  Vec3 vertex_position(std::size_t i) const override { return vertices[i]; }
};

}  // namespace mossvale
