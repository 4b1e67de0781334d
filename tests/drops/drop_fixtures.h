#pragma once
// Small webs for the drop tests: one straight thread between two nodes, and
// a drop that is moved by hand from one step to the next.
#include <cstdint>

#include "cobweb/cobweb.h"
#include "drops/drop_system.h"

namespace mossvale::testing {

// A thread link from a to b with both end nodes free (so they can take the
// impact) and both normals `normal`. Returns the link index.
inline std::int32_t add_thread(Cobweb& web, const Vec3& a, const Vec3& b, const Vec3& normal,
                               std::int32_t fixed = 0) {
  const std::int32_t na = web.add_node(a, 1.0f, fixed);
  const std::int32_t nb = web.add_node(b, 1.0f, fixed);
  web.nodes[static_cast<std::size_t>(na)].normal = normal;
  web.nodes[static_cast<std::size_t>(nb)].normal = normal;
  WebLink l;
  l.a = na;
  l.b = nb;
  l.rest_length = vec_distance(a, b);
  l.stiffness = 5.0f;
  l.damping = 1.0f;
  l.kind = ThreadLink;
  web.links.push_back(l);
  web.rebuild_adjacency();
  return static_cast<std::int32_t>(web.links.size() - 1);
}

// Moves drop i's nodes so that the next drop step sees its upper node go
// from where it was to `to` with velocity `velocity`.
inline void move_drop(Cobweb& web, const Drop& drop, const Vec3& to, const Vec3& velocity) {
  WebNode& a = web.nodes[static_cast<std::size_t>(drop.node_a)];
  WebNode& b = web.nodes[static_cast<std::size_t>(drop.node_b)];
  a.position = to;
  a.velocity = velocity;
  b.position = to + Vec3(0.0f, 0.0f, -drop.size);
  b.velocity = velocity;
}

inline const WebAttachment& attachment_of(const Cobweb& web, const Drop& drop) {
  return web.attachments[static_cast<std::size_t>(drop.attachment)];
}

}  // namespace mossvale::testing
