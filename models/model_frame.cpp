/*
 * Links, searches and updates the frame tree, and chooses the mesh each ModelMesh draws. Each
 * frame owns its first child and next sibling through unique_ptr, so siblings form a list that is
 * walked by loops while children are reached by recursion.
 */
#include "models/model_frame.h"

namespace mossvale {

const Mesh* ModelMesh::drawable() const {
  // A skinned mesh with no blended mesh yields null, so callers must check.
  if (skinned()) return blended ? &blended->mesh : nullptr;
  return &skin.mesh;
}

ModelFrame::~ModelFrame() {
  // Long sibling chains would otherwise recurse once per sibling.
  std::unique_ptr<ModelFrame> sibling = std::move(next_sibling);
  while (sibling) {
    std::unique_ptr<ModelFrame> next = std::move(sibling->next_sibling);
    // Each sibling's own next link is taken before it is destroyed, so its destructor finds an
    // empty chain; recursion then follows only the depth of children.
    sibling.reset();
    sibling = std::move(next);
  }
}

ModelFrame& add_child(ModelFrame& parent, std::unique_ptr<ModelFrame> child) {
  ModelFrame& added = *child;
  if (!parent.first_child) {
    parent.first_child = std::move(child);
  } else {
    child->next_sibling = std::move(parent.first_child->next_sibling);
    parent.first_child->next_sibling = std::move(child);
  }
  return added;
}

ModelFrame* find_frame_in(ModelFrame* start, std::string_view name) {
  for (ModelFrame* f = start; f; f = f->next_sibling.get()) {
    if (f->has_name(name)) return f;
    if (ModelFrame* found = find_frame_in(f->first_child.get(), name)) return found;
  }
  return nullptr;
}

void update_combined_matrices(ModelFrame& start, const Matrix4& parent) {
  for (ModelFrame* f = &start; f; f = f->next_sibling.get()) {
    f->combined = f->local * parent * f->post;
    // combined is written before the children read it as their parent matrix.
    if (f->first_child) update_combined_matrices(*f->first_child, f->combined);
  }
}

}  // namespace mossvale
