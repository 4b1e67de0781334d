#pragma once
// Cobweb: the web network in web space (the local space of the forest model's
// "proto_frame" frame; z is up, gravity acts along -z). Threads sit in role
// lists; the spider grows the web with the thread operations below, and the
// drops, leaves and drop paths add their own nodes, links and attachments to
// the shared arrays so that one step moves everything.
#include <cstdint>
#include <vector>

#include "cobweb/proto_frame.h"
#include "cobweb/spring_system.h"
#include "cobweb/state_cursor.h"
#include "cobweb/web_records.h"
#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

// Arguments of Cobweb::add_thread_to_point, in the order the spider gives them.
struct ThreadToPoint {
  WebThread* thread = nullptr;         // receives the new thread (cleared first)
  WebThread* source = nullptr;         // thread the new one starts on (split there)
  float source_fraction = 0.0f;
  Vec3 target;                         // free end point
  std::int32_t segments = 0;
  float mass = 1.0f;
  float stiffness = 0.0f;
  float damping = 0.0f;
  std::int32_t fixed = 0;
  float slack = 1.0f;
};

class Cobweb : public SpringSystem {
 public:
  Cobweb() = default;

  // Clamps dt to at most kMaxWebStep (0.06 s), then runs the force and
  // integration passes in equal sub-steps of at most kMaxWebSubStep (0.02 s):
  // a frame of 0.02 s or less is exactly one step. (A single explicit step of
  // 0.06 s is past the stability limit of a hub carrying ~22 or more radii.)
  void step(float dt) override;
  // The number of sub-steps step(dt) runs.
  static int sub_steps(float dt);

  // Takes the placing matrix; on the first call with a mesh builds the frame
  // chain, the centre, the ribbon width, the web normal and the frame normals.
  void set_placing_frame(const ProtoFrameSource& frame);
  // Appends the frame chain read from the mesh's vertices (first half only).
  void build_frame_from_mesh(const ProtoFrameSource& frame);

  std::int32_t add_node(const Vec3& position, float mass, std::int32_t fixed);
  float link_length(std::int32_t link) const;
  Vec3 link_direction(std::int32_t link) const;
  Vec3 point_on_link(std::int32_t link, float t) const;
  float thread_length(const WebThread& thread) const;
  Vec3 thread_start_direction(const WebThread& thread) const;

  // The link holding the point at `fraction` of the thread's current length,
  // oriented along the thread; -1 beyond the end or for a thread without links.
  std::int32_t locate_on_thread(const WebThread& thread, float fraction, Vec3& point,
                                float* local_t = nullptr);
  // Splits the thread at `fraction` and returns the node there (an existing
  // end node within 0.02 of a link end), or -1.
  std::int32_t split_thread_at(WebThread& thread, float fraction, Vec3& point);

  void add_thread_between_points(WebThread& thread, const Vec3& p, const Vec3& q,
                                 std::int32_t segments, float mass, float stiffness, float damping,
                                 std::int32_t fixed, float slack);
  void extend_thread_to_point(WebThread& thread, const Vec3& q, std::int32_t segments, float mass,
                              float stiffness, float damping, std::int32_t fixed);
  void add_thread_to_point(const ThreadToPoint& record);

  // Fraction of the best attach point on the thread seen from origin, or -1.
  float find_attach_point(const Vec3& origin, const Vec3& wanted, const Vec3& side_a,
                          const Vec3& side_b, const WebThread& thread, Vec3& point);
  float find_attach_point_in_list(const Vec3& origin, const Vec3& wanted, const Vec3& side_a,
                                  const Vec3& side_b, const WebThreadList& list, Vec3& point,
                                  std::int32_t& index);

  void rebuild_adjacency();

  // Web section of a web-state file: 1 loaded, 0 rejected (web unchanged).
  int load_state(StateCursor& cursor);
  // Appends the web section in the layout load_state reads.
  void save_state(std::vector<std::uint8_t>& out) const;

  Vec3 centre;
  Vec3 normal;
  float ribbon_width = 50.1f;
  const Matrix4* placing_matrix = nullptr;
  WebThreadList spare_threads;
  WebThreadList frame_threads;
  WebThreadList radii;
  WebThreadList spiral_threads;
  std::vector<std::int32_t> radius_next_side_node;
  std::vector<std::int32_t> radius_prev_side_node;
  std::vector<std::int32_t> sector_anchor_thread;
  std::vector<std::uint8_t> sector_anchored;

 private:
  // Position in the thread's link list of the link holding the fraction, or -1.
  std::int32_t locate_position(const WebThread& thread, float fraction, Vec3& point,
                               float* local_t);
  void compute_centre_and_width();
  void compute_normal();
  const Vec3& node_position(std::int32_t node) const;
};

// The check sum of a thread list as stored in web-state files.
std::int32_t thread_list_check_sum(const WebThreadList& list);

inline constexpr float kMaxWebStep = 0.06f;
inline constexpr float kMaxWebSubStep = 0.02f;

}  // namespace mossvale
