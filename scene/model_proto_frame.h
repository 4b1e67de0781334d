#pragma once
// The forest model's "proto_frame" as the web reads it: the frame's combined
// matrix and the positions of its first mesh's vertices.
#include <algorithm>
#include <cstring>

#include "cobweb/proto_frame.h"
#include "models/model_frame.h"

namespace mossvale {

class ModelProtoFrame final : public ProtoFrameSource {
 public:
  explicit ModelProtoFrame(const ModelFrame& frame) : frame_(frame) {
    if (!frame.meshes.empty() && frame.meshes.front()) mesh_ = &frame.meshes.front()->skin.mesh;
  }
  const Matrix4* combined_matrix() const override { return &frame_.combined; }
  bool has_mesh() const override { return mesh_ != nullptr; }
  std::size_t vertex_count() const override {
    if (mesh_ == nullptr || mesh_->stride < sizeof(Vec3)) return 0;
    return std::min<std::size_t>(mesh_->vertex_count, mesh_->lock_vertices().size() / mesh_->stride);
  }
  Vec3 vertex_position(std::size_t i) const override {
    Vec3 p;
    std::memcpy(&p, mesh_->lock_vertices().data() + i * mesh_->stride, sizeof p);
    return p;
  }

 private:
  const ModelFrame& frame_;
  const Mesh* mesh_ = nullptr;
};

}  // namespace mossvale
