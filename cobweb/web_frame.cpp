// Building the frame chain from the proto frame's mesh, and the values derived
// from it: the web centre, the ribbon width, the web normal and the normals of
// the frame nodes.
#include <cstddef>

#include "cobweb/cobweb.h"

namespace mossvale {

namespace {

constexpr float kFrameMass = 1.0f;
constexpr float kFrameStiffness = 50.0f;
constexpr float kFrameDamping = 1.2f;

}  // namespace

void Cobweb::set_placing_frame(const ProtoFrameSource& frame) {
  placing_matrix = frame.combined_matrix();
  if (!frame_threads.empty()) return;  // built once; later calls only refresh the matrix
  if (!frame.has_mesh()) return;
  build_frame_from_mesh(frame);
  if (frame_threads.empty() || frame_threads.back().nodes.empty()) return;
  compute_centre_and_width();
  compute_normal();
  for (const WebThread& thread : frame_threads)
    for (const std::int32_t n : thread.nodes) {
      WebNode& node = nodes[static_cast<std::size_t>(n)];
      node.normal = vec_normalized(node.position - centre);
    }
}

void Cobweb::build_frame_from_mesh(const ProtoFrameSource& frame) {
  const std::size_t n = frame.vertex_count();
  // A chain needs two points; a mesh with fewer vertices gives no frame.
  if (n < 2) return;
  frame_threads.emplace_back();
  const std::size_t first_link = links.size();
  WebThread& thread = frame_threads.back();
  thread.fixed = 1;  // points later split off the frame stay fixed too
  add_thread_between_points(thread, frame.vertex_position(0), frame.vertex_position(1), 0,
                            kFrameMass, kFrameStiffness, kFrameDamping, 1, 1.0f);
  // Only the first half of the vertices is used.
  const std::size_t half = n / 2;
  for (std::size_t i = 2; i + 1 <= half; ++i)
    extend_thread_to_point(thread, frame.vertex_position(i), 0, kFrameMass, kFrameStiffness,
                           kFrameDamping, 1);
  for (std::size_t k = first_link; k < links.size(); ++k) links[k].kind = FrameLink;
  rebuild_adjacency();
}

void Cobweb::compute_centre_and_width() {
  Vec3 sum(0.0f, 0.0f, 0.0f);
  float top = -10000.0f;
  std::size_t count = 0;
  for (const WebThread& thread : frame_threads)
    for (const std::int32_t n : thread.nodes) {
      const Vec3& p = nodes[static_cast<std::size_t>(n)].position;
      sum += p;
      if (p.z > top) top = p.z;
      ++count;
    }
  if (count == 0) return;
  const Vec3 mean = sum / static_cast<float>(count);
  centre = Vec3(mean.x, mean.y, mean.z + (top - mean.z) / 4.0f);  // raised a quarter of the way up
  ribbon_width = (top - centre.z) / 160.0f;
}

void Cobweb::compute_normal() {
  Vec3 prev(0.0f, 0.0f, 0.0f);
  Vec3 sum(0.0f, 0.0f, 0.0f);
  for (const WebThread& thread : frame_threads)
    for (const std::int32_t n : thread.nodes) {
      const Vec3 cur = nodes[static_cast<std::size_t>(n)].position - centre;
      sum += vec_cross(prev, cur);
      prev = cur;
    }
  normal = vec_normalized(sum);
}

}  // namespace mossvale
