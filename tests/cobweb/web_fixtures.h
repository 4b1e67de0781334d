#pragma once
// Small hand-made webs for the cobweb tests.
#include <cstdint>
#include <initializer_list>

#include "cobweb/cobweb.h"

namespace mossvale::testing {

// A thread of free nodes at the given points joined by ThreadLinks whose rest
// lengths equal their lengths; appended to `web`, returned by value.
inline WebThread make_thread(Cobweb& web, std::initializer_list<Vec3> points, float mass = 0.2f,
                             std::int32_t fixed = 0) {
  WebThread t;
  for (const Vec3& p : points) {
    const std::int32_t n = web.add_node(p, mass, fixed);
    if (!t.nodes.empty()) {
      WebLink l;
      l.a = t.nodes.back();
      l.b = n;
      l.rest_length = vec_distance(web.nodes[static_cast<std::size_t>(l.a)].position, p);
      l.stiffness = 80.0f;
      l.damping = 2.1f;
      l.kind = ThreadLink;
      web.links.push_back(l);
      t.links.push_back(static_cast<std::int32_t>(web.links.size() - 1));
    }
    t.nodes.push_back(n);
  }
  web.rebuild_adjacency();
  return t;
}

inline std::int32_t add_link(Cobweb& web, std::int32_t a, std::int32_t b, float rest, float stiffness,
                             float damping, std::int32_t kind) {
  WebLink l;
  l.a = a;
  l.b = b;
  l.rest_length = rest;
  l.stiffness = stiffness;
  l.damping = damping;
  l.kind = kind;
  web.links.push_back(l);
  return static_cast<std::int32_t>(web.links.size() - 1);
}

inline std::int32_t add_attachment(Cobweb& web, std::int32_t link, float t, std::int32_t node, bool rigid,
                                   float slide_factor) {
  WebAttachment a;
  a.link = link;
  a.t = t;
  a.node = node;
  a.rigid = rigid ? 1 : 0;
  a.slide_factor = slide_factor;
  web.attachments.push_back(a);
  return static_cast<std::int32_t>(web.attachments.size() - 1);
}

// Only the forces a test names: wind, gravity and damping switched off
// (disabled damping still applies -0.002 x velocity).
inline void quiet(Cobweb& web) {
  web.wind_enabled = 0;
  web.gravity_enabled = 0;
  web.damping_enabled = 0;
}

}  // namespace mossvale::testing
