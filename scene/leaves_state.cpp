#include "scene/leaves_state.h"

#include <algorithm>

#include "cobweb/state_writer.h"

namespace mossvale {

namespace {

// Reads a counted index list whose values must all lie below `limit`; the
// count may not exceed `most` (the size of the leaf's list it overwrites).
bool read_indices(StateCursor& cursor, std::size_t limit, std::size_t most, std::vector<std::int32_t>& values) {
  std::int32_t count = 0;
  if (!cursor.read_i32(count) || count < 0 || static_cast<std::size_t>(count) > most) return false;
  // Each value takes four bytes: a count beyond what is left is damage.
  if (static_cast<std::size_t>(count) > cursor.remaining() / 4) return false;
  values.resize(static_cast<std::size_t>(count));
  for (std::int32_t& v : values)
    if (!cursor.read_i32(v) || v < 0 || static_cast<std::size_t>(v) >= limit) return false;
  return true;
}

}  // namespace

void save_leaves_state(const LeafList& leaves, std::vector<std::uint8_t>& out) {
  put_i32(out, static_cast<std::int32_t>(leaves.size()));
  for (const Leaf& leaf : leaves) {
    put_indices(out, leaf.attached_nodes);
    put_indices(out, leaf.attached_links);
  }
}

int load_leaves_state(StateCursor& cursor, LeafList& leaves, const Cobweb& web) {
  StateCursor c = cursor;
  std::int32_t count = 0;
  if (!c.read_i32(count) || count < 0 || static_cast<std::size_t>(count) != leaves.size()) return 0;
  std::vector<std::vector<std::int32_t>> nodes(leaves.size()), links(leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i)
    if (!read_indices(c, web.nodes.size(), leaves[i].attached_nodes.size(), nodes[i]) ||
        !read_indices(c, web.links.size(), leaves[i].attached_links.size(), links[i]))
      return 0;
  // What a shorter list leaves in place must address the new web too.
  const auto kept_fit = [](const std::vector<std::int32_t>& list, std::size_t from, std::size_t limit) {
    return std::all_of(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(),
                       [limit](std::int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < limit; });
  };
  for (std::size_t i = 0; i < leaves.size(); ++i)
    if (!kept_fit(leaves[i].attached_nodes, nodes[i].size(), web.nodes.size()) ||
        !kept_fit(leaves[i].attached_links, links[i].size(), web.links.size()))
      return 0;
  // The lists keep the sizes their nets were built with; a shorter stored
  // list overwrites them from the first element on.
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    std::copy(nodes[i].begin(), nodes[i].end(), leaves[i].attached_nodes.begin());
    std::copy(links[i].begin(), links[i].end(), leaves[i].attached_links.begin());
  }
  cursor = c;
  return 1;
}

}  // namespace mossvale
