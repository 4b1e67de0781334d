// The web section of a web-state file: four thread lists with check sums, the
// node images, the links and the four weaving tables. The reader never reads
// past the end of the bytes it is given and replaces the web only when the
// whole section is sound.
#include <bit>
#include <cstring>

#include "cobweb/cobweb.h"
#include "platform/little_endian.h"
#include "cobweb/state_writer.h"

namespace mossvale {

namespace {

// Each node image holds four Vec3 of three 4-byte floats (48 bytes), then mass and fixed at 4
// bytes each, for 56 bytes; the adjacency list is not saved.
constexpr std::size_t kNodeImageSize = 56;
// Each link image holds two node indices, three floats and the kind, six 4-byte values for 24
// bytes.
constexpr std::size_t kLinkImageSize = 24;
// The smallest thread: node count, link count and the fixed byte.
constexpr std::size_t kMinThreadSize = 9;


// Adds one index to a running check sum: wrapping 32-bit addition, then one
// reduction by 65535 when the sum went above 65535.
std::int32_t check_sum_add(std::int32_t sum, std::int32_t value) {
  // Adding as unsigned keeps overflow defined, and the cast back wraps. For example, a sum of
  // 65530 plus an index of 10 gives 65540, which reduces to 5.
  sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(value));
  if (sum > 65535) sum -= 65535;
  return sum;
}

// The sum runs on from thread to thread. Because of the single reduction step, the result depends
// on the order of the threads and of the indices inside them.
std::int32_t thread_check_sum(std::int32_t sum, const WebThread& thread) {
  for (const std::int32_t n : thread.nodes) sum = check_sum_add(sum, n);
  for (const std::int32_t l : thread.links) sum = check_sum_add(sum, l);
  return sum;
}

// A count that is negative, or larger than the bytes left could hold, fails.
bool read_count(StateCursor& c, std::size_t element_size, std::int32_t& count) {
  // Dividing the bytes left instead of multiplying the count cannot overflow. With 20 bytes left
  // and 4-byte elements, a count above 5 fails, so a corrupt count can never size a large
  // allocation.
  if (!c.read_i32(count) || count < 0) return false;
  return static_cast<std::size_t>(count) <= c.remaining() / element_size;
}

bool read_indices(StateCursor& c, std::vector<std::int32_t>& out) {
  std::int32_t count = 0;
  // Resizing is bounded by the input length, because read_count has already checked that every
  // index fits in the bytes left.
  if (!read_count(c, 4, count)) return false;
  out.resize(static_cast<std::size_t>(count));
  for (std::int32_t& v : out)
    if (!c.read_i32(v)) return false;
  return true;
}

bool read_thread_list(StateCursor& c, WebThreadList& list) {
  list.clear();
  std::int32_t count = 0;
  // Every thread needs at least 9 bytes, so reserve is limited by the input size.
  if (!read_count(c, kMinThreadSize, count)) return false;
  list.reserve(static_cast<std::size_t>(count));
  std::int32_t sum = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    WebThread& thread = list.emplace_back();
    // On failure a partly read thread stays in the list; load_state then discards all four lists
    // together.
    if (!read_indices(c, thread.nodes) || !read_indices(c, thread.links) || !c.read_u8(thread.fixed))
      return false;
    sum = thread_check_sum(sum, thread);
  }
  std::int32_t stored = 0;
  // A stored sum that differs from the recomputed one empties the list, so no unverified threads
  // stay behind.
  if (!c.read_i32(stored) || stored != sum) {
    list.clear();
    return false;
  }
  return true;
}

bool read_vec(StateCursor& c, Vec3& v) { return c.read_f32(v.x) && c.read_f32(v.y) && c.read_f32(v.z); }

bool in_range(std::int32_t index, std::size_t count) {
  return index >= 0 && static_cast<std::size_t>(index) < count;
}

// Every index a thread holds must address the loaded arrays, and a thread
// with links must have one node more than links, so that walking it never
// leaves the arrays.
bool threads_fit(const WebThreadList& list, std::size_t node_count, std::size_t link_count) {
  for (const WebThread& t : list) {
    if (!t.links.empty() && t.nodes.size() != t.links.size() + 1) return false;
    for (const std::int32_t n : t.nodes)
      if (!in_range(n, node_count)) return false;
    for (const std::int32_t l : t.links)
      if (!in_range(l, link_count)) return false;
  }
  return true;
}

}  // namespace

bool StateCursor::read(void* dst, std::size_t n) {
  // With null data, only reads of zero bytes succeed. Otherwise a read fails before copying when n
  // exceeds what is left, so position never passes the end.
  if (data == nullptr ? n != 0 : n > remaining()) return false;
  if (n != 0) std::memcpy(dst, data + position, n);
  position += n;
  return true;
}

bool StateCursor::read_i32(std::int32_t& value) {
  std::uint8_t b[4];
  if (!read(b, 4)) return false;
  value = static_cast<std::int32_t>(read_le32(b));
  return true;
}

bool StateCursor::read_f32(float& value) {
  std::uint8_t b[4];
  if (!read(b, 4)) return false;
  // bit_cast reinterprets the little-endian bits as a float without any numeric conversion.
  value = std::bit_cast<float>(read_le32(b));
  return true;
}

bool StateCursor::read_u8(std::uint8_t& value) { return read(&value, 1); }

std::int32_t thread_list_check_sum(const WebThreadList& list) {
  std::int32_t sum = 0;
  for (const WebThread& t : list) sum = thread_check_sum(sum, t);
  return sum;
}

// All reading goes through a copy of the cursor. The caller's cursor and the web's members change
// only after every check passes, and then 1 is returned. Any failure returns 0 and leaves both
// untouched.
int Cobweb::load_state(StateCursor& cursor) {
  StateCursor c = cursor;
  WebThreadList lists[4];
  for (WebThreadList& list : lists)
    if (!read_thread_list(c, list)) return 0;

  std::int32_t node_count = 0;
  if (!read_count(c, kNodeImageSize, node_count)) return 0;
  std::vector<WebNode> new_nodes(static_cast<std::size_t>(node_count));
  for (WebNode& n : new_nodes) {
    if (!read_vec(c, n.position) || !read_vec(c, n.normal) || !read_vec(c, n.velocity) ||
        !read_vec(c, n.force) || !c.read_f32(n.mass) || !c.read_i32(n.fixed))
      return 0;
  }

  std::int32_t link_count = 0;
  if (!read_count(c, kLinkImageSize, link_count)) return 0;
  std::vector<WebLink> new_links(static_cast<std::size_t>(link_count));
  for (WebLink& l : new_links) {
    if (!c.read_i32(l.a) || !c.read_i32(l.b) || !c.read_f32(l.rest_length) ||
        !c.read_f32(l.stiffness) || !c.read_f32(l.damping) || !c.read_i32(l.kind))
      return 0;
    // Link ends are checked at once, since the node count is already known.
    if (!in_range(l.a, new_nodes.size()) || !in_range(l.b, new_nodes.size())) return 0;
  }

  std::vector<std::int32_t> next_side, prev_side, anchor_thread;
  if (!read_indices(c, next_side) || !read_indices(c, prev_side) || !read_indices(c, anchor_thread))
    return 0;
  std::int32_t anchored_count = 0;
  // With an element size of 1, the count may be at most the number of bytes left.
  if (!read_count(c, 1, anchored_count)) return 0;
  std::vector<std::uint8_t> anchored(static_cast<std::size_t>(anchored_count));
  if (!c.read(anchored.data(), anchored.size())) return 0;

  // Thread indices can only be checked once both the node and link arrays have been read.
  for (const WebThreadList& list : lists)
    if (!threads_fit(list, new_nodes.size(), new_links.size())) return 0;
  for (const auto* side : {&next_side, &prev_side})
    for (const std::int32_t n : *side)
      if (n != -1 && !in_range(n, new_nodes.size())) return 0;
  for (const std::int32_t k : anchor_thread)
    if (k != -1 && !in_range(k, lists[1].size())) return 0;

  spare_threads = std::move(lists[0]);
  frame_threads = std::move(lists[1]);
  radii = std::move(lists[2]);
  spiral_threads = std::move(lists[3]);
  nodes = std::move(new_nodes);
  links = std::move(new_links);
  radius_next_side_node = std::move(next_side);
  radius_prev_side_node = std::move(prev_side);
  sector_anchor_thread = std::move(anchor_thread);
  sector_anchored = std::move(anchored);
  // Adjacency is not stored in the file, so it is rebuilt from the replaced links.
  rebuild_adjacency();
  cursor = c;
  return 1;
}

namespace {

void write_thread_list(std::vector<std::uint8_t>& out, const WebThreadList& list) {
  // The layout mirrors read_thread_list: the thread count, then for each thread its node count and
  // indices, its link count and indices, and its fixed byte, followed by the list's check sum.
  put_i32(out, static_cast<std::int32_t>(list.size()));
  for (const WebThread& t : list) {
    put_i32(out, static_cast<std::int32_t>(t.nodes.size()));
    for (const std::int32_t n : t.nodes) put_i32(out, n);
    put_i32(out, static_cast<std::int32_t>(t.links.size()));
    for (const std::int32_t l : t.links) put_i32(out, l);
    out.push_back(t.fixed);
  }
  put_i32(out, thread_list_check_sum(list));
}


}  // namespace

// The write order must match load_state exactly: spare, frame, radius and spiral lists, then
// nodes, links, the three index tables and the anchored bytes.
void Cobweb::save_state(std::vector<std::uint8_t>& out) const {
  write_thread_list(out, spare_threads);
  write_thread_list(out, frame_threads);
  write_thread_list(out, radii);
  write_thread_list(out, spiral_threads);
  put_i32(out, static_cast<std::int32_t>(nodes.size()));
  for (const WebNode& n : nodes) {
    put_vec(out, n.position);
    put_vec(out, n.normal);
    put_vec(out, n.velocity);
    put_vec(out, n.force);
    put_f32(out, n.mass);
    put_i32(out, n.fixed);
  }
  put_i32(out, static_cast<std::int32_t>(links.size()));
  for (const WebLink& l : links) {
    put_i32(out, l.a);
    put_i32(out, l.b);
    put_f32(out, l.rest_length);
    put_f32(out, l.stiffness);
    put_f32(out, l.damping);
    put_i32(out, l.kind);
  }
  put_indices(out, radius_next_side_node);
  put_indices(out, radius_prev_side_node);
  put_indices(out, sector_anchor_thread);
  put_i32(out, static_cast<std::int32_t>(sector_anchored.size()));
  // One raw byte is written per entry, which load_state reads back with a single block read.
  out.insert(out.end(), sector_anchored.begin(), sector_anchored.end());
}

}  // namespace mossvale
