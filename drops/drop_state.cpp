// The drops' section of a web-state file: a 32-bit drop count, then per drop
// the node that rides the threads and the node hanging from it. Loading is
// all or nothing: nothing changes unless the whole section is sound.
#include "cobweb/state_writer.h"
#include "drops/drop_system.h"

namespace mossvale {

void DropSystem::save_state(std::vector<std::uint8_t>& out) const {
  put_i32(out, static_cast<std::int32_t>(drops_.size()));
  for (const Drop& d : drops_) {
    put_i32(out, d.node_a);
    put_i32(out, d.node_b);
  }
}

int DropSystem::load_state(StateCursor& cursor) {
  StateCursor c = cursor;
  std::int32_t count = 0;
  if (!c.read_i32(count) || count < 0 || static_cast<std::size_t>(count) != drops_.size()) return 0;
  // Read and check every index before any drop changes.
  const std::size_t node_count = cobweb_.nodes.size();
  const auto valid = [node_count](std::int32_t n) { return n >= 0 && static_cast<std::size_t>(n) < node_count; };
  const std::size_t start = c.position;
  for (std::size_t i = 0; i < drops_.size(); ++i) {
    std::int32_t a = 0, b = 0;
    if (!c.read_i32(a) || !c.read_i32(b) || !valid(a) || !valid(b)) return 0;
  }
  c.position = start;
  for (Drop& d : drops_) {
    c.read_i32(d.node_a);
    c.read_i32(d.node_b);
    const Vec3 p = cobweb_.nodes[static_cast<std::size_t>(d.node_a)].position;
    d.pos_a = d.pos_b = d.prev_a = d.prev_b = p;
  }
  cursor = c;
  return 1;
}

}  // namespace mossvale
