#pragma once
// The leaves' section of a web-state file: the leaf count, then per leaf its
// net's web nodes and web links (counted index lists).
#include <cstdint>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/leaf.h"
#include "cobweb/state_cursor.h"

namespace mossvale {

void save_leaves_state(const LeafList& leaves, std::vector<std::uint8_t>& out);

// 1 loaded, 0 rejected. Rejected when the leaf count differs from the leaves
// that exist, a list count is negative or runs past the end of the bytes, or an
// index addresses no node or link of the web; nothing changes then (the
// cursor included), and when a stored list is longer than the leaf's list
// (its net has that many nodes and links). Loading overwrites each leaf's
// lists in place from the first element on; the lists keep their sizes.
int load_leaves_state(StateCursor& cursor, LeafList& leaves, const Cobweb& web);

}  // namespace mossvale
