#pragma once
// The plain records of the web network: mass points, springs, the bindings of
// nodes to points of links, and threads (ordered runs of nodes and links).
// Indices into the web's arrays are signed 32-bit integers, -1 meaning none.
#include <cstdint>
#include <vector>

#include "device/math/vec3.h"

namespace mossvale {

// What a link joins; decides how it takes part in the forces.
enum LinkKind : std::int32_t {
  DropLink = 0,      // the two nodes of a dew drop
  LeafLink = 1,      // edge of a leaf outline
  DropPathLink = 2,  // drop path
  ThreadLink = 3,    // every thread the spider lays and every link the thread operations make
  FrameLink = 4,     // frame threads taken from the proto mesh
};

// One mass point. The first six fields are also its image in a web-state file.
struct WebNode {
  Vec3 position;
  Vec3 normal;
  Vec3 velocity;
  Vec3 force;
  float mass = 1.0f;
  std::int32_t fixed = 0;
  std::vector<std::int32_t> links;  // adjacency: every link ending here (rebuilt, never saved)

  WebNode() = default;
  WebNode(const Vec3& p, float m, std::int32_t f) : position(p), mass(m), fixed(f) {}
};

// One spring between nodes a and b.
struct WebLink {
  std::int32_t a = -1;
  std::int32_t b = -1;
  float rest_length = 0.0f;
  float stiffness = 0.0f;
  float damping = 0.0f;
  std::int32_t kind = ThreadLink;
};

// Binds a node to the point at parameter t (0 at node a, 1 at node b) of a link.
struct WebAttachment {
  std::int32_t link = -1;  // -1: inactive (the node is free)
  float t = 0.0f;
  std::int32_t node = -1;
  std::uint8_t rigid = 0;  // 1: held at the point; 0: slides along the threads
  float slide_factor = 1.0f;
};

// A thread: node k and node k + 1 are joined by link k.
struct WebThread {
  std::vector<std::int32_t> nodes;
  std::vector<std::int32_t> links;
  std::uint8_t fixed = 0;  // 1: nodes created on this thread are fixed

  bool operator==(const WebThread&) const = default;
};

using WebThreadList = std::vector<WebThread>;

}  // namespace mossvale
