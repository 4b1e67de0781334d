// The web section of web-state files: layout, check sums, round trip and the
// rejection of damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/web_demo.h"

namespace mossvale {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the value's bits as four bytes, low byte first.
void put_i32(Bytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// Reads four bytes at `at`, low byte first. The caller keeps at + 4 within the buffer.
std::int32_t get_i32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Overwrites four existing bytes in place, in the same byte order as put_i32.
void set_i32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// Loads exactly these bytes (a heap copy of their size, so a read past the
// end would be caught by the address sanitizer).
int load(Cobweb& web, const Bytes& bytes, std::size_t* consumed = nullptr) {
  std::vector<std::uint8_t> copy(bytes);
  // An empty buffer is passed as a null pointer with size 0. The loader advances position, which
  // is reported as the number of bytes consumed.
  StateCursor cursor{copy.empty() ? nullptr : copy.data(), copy.size(), 0};
  const int result = web.load_state(cursor);
  if (consumed != nullptr) *consumed = cursor.position;
  return result;
}

// Follows the saved layout: each list has a 4-byte thread count and a 4-byte check sum. Each
// thread has a node count, its nodes, a link count, its links and a one-byte fixed flag, which is
// 9 + 4 × (nodes + links) bytes.
std::size_t thread_list_size(const WebThreadList& list) {
  std::size_t size = 8;
  for (const WebThread& t : list) size += 9 + 4 * (t.nodes.size() + t.links.size());
  return size;
}

struct DemoWeb {
  PlainProtoFrame frame;
  Cobweb web;
  explicit DemoWeb(int radii = 12, int turns = 4) {
    webdemo::DemoOptions options;
    options.radii = radii;
    options.spiral_turns = turns;
    webdemo::build_demo_web(web, frame, options);
    // A copy of radius 1 makes all four thread lists non-empty, which the index test requires. The
    // 30 steps make the saved velocities and forces non-zero, so the round trip checks them.
    web.spare_threads.push_back(web.radii[1]);  // a spare list with content, for the tests
    for (int i = 0; i < 30; ++i) web.step(1.0f / 60.0f);  // velocities and forces not zero
  }
};

// The sums add node and link indices but not the fixed flag (3 + 4 + 5 = 12). Totals above 65535
// come out 65535 less: 40000 + 30000 = 70000 gives 4465, also when split across threads, and 65535
// + 1 gives 1.
TEST(ThreadListCheckSum, AddsIndicesAndFoldsAbove65535) {
  struct Case {
    WebThreadList list;
    std::int32_t sum;
  };
  const Case cases[] = {
      {{}, 0},
      {{WebThread{{40000, 30000}, {}, 0}}, 4465},
      {{WebThread{{60000}, {}, 0}, WebThread{{10000}, {}, 0}}, 4465},
      {{WebThread{{65535}, {1}, 0}}, 1},
      {{WebThread{{65535}, {}, 0}}, 65535},
      {{WebThread{{3, 4}, {5}, 1}}, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(thread_list_check_sum(c.list), c.sum);

  Cobweb web;
  web.spare_threads = cases[1].list;
  Bytes bytes;
  // The spare list is saved first: T at 0, node count at 4, two nodes at 8 to 15, link count at
  // 16, the fixed byte at 20, and the check sum at 21.
  web.save_state(bytes);
  // T, node count, two nodes, link count, fixed byte, then the check sum.
  EXPECT_EQ(get_i32(bytes, 21), 4465);
}

TEST(WebState, EmptySectionLoadsAsAnEmptyWeb) {
  Bytes bytes;
  for (int list = 0; list < 4; ++list) {
    put_i32(bytes, 0);  // no threads
    put_i32(bytes, 0);  // check sum
  }
  put_i32(bytes, 0);  // nodes
  put_i32(bytes, 0);  // links
  for (int table = 0; table < 4; ++table) put_i32(bytes, 0);
  // The section ends here. The trailing zero must be left unread, so consumed has to equal this
  // size.
  const std::size_t section = bytes.size();
  put_i32(bytes, 0);  // the drops section follows

  // The load goes into a populated web, so a successful load must replace every list and table,
  // not add to them.
  DemoWeb demo;
  std::size_t consumed = 0;
  ASSERT_EQ(load(demo.web, bytes, &consumed), 1);
  EXPECT_EQ(consumed, section);
  EXPECT_TRUE(demo.web.nodes.empty());
  EXPECT_TRUE(demo.web.links.empty());
  EXPECT_TRUE(demo.web.frame_threads.empty());
  EXPECT_TRUE(demo.web.radii.empty());
  EXPECT_TRUE(demo.web.spiral_threads.empty());
  EXPECT_TRUE(demo.web.spare_threads.empty());
  EXPECT_TRUE(demo.web.radius_next_side_node.empty());
  EXPECT_TRUE(demo.web.sector_anchored.empty());
}

TEST(WebState, RoundTripRestoresListsNodesAndLinks) {
  DemoWeb demo;
  const Cobweb& a = demo.web;
  Bytes bytes;
  a.save_state(bytes);
  const std::size_t section = bytes.size();
  bytes.push_back(0xAB);  // whatever follows is left for the next reader

  Cobweb b;
  std::size_t consumed = 0;
  ASSERT_EQ(load(b, bytes, &consumed), 1);
  EXPECT_EQ(consumed, section);
  EXPECT_EQ(b.spare_threads, a.spare_threads);
  EXPECT_EQ(b.frame_threads, a.frame_threads);
  EXPECT_EQ(b.radii, a.radii);
  EXPECT_EQ(b.spiral_threads, a.spiral_threads);
  EXPECT_EQ(b.radius_next_side_node, a.radius_next_side_node);
  EXPECT_EQ(b.radius_prev_side_node, a.radius_prev_side_node);
  EXPECT_EQ(b.sector_anchor_thread, a.sector_anchor_thread);
  EXPECT_EQ(b.sector_anchored, a.sector_anchored);
  ASSERT_EQ(b.nodes.size(), a.nodes.size());
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    EXPECT_EQ(b.nodes[i].position, a.nodes[i].position);
    EXPECT_EQ(b.nodes[i].normal, a.nodes[i].normal);
    EXPECT_EQ(b.nodes[i].velocity, a.nodes[i].velocity);
    EXPECT_EQ(b.nodes[i].force, a.nodes[i].force);
    EXPECT_EQ(b.nodes[i].mass, a.nodes[i].mass);
    EXPECT_EQ(b.nodes[i].fixed, a.nodes[i].fixed);
    EXPECT_EQ(b.nodes[i].links, a.nodes[i].links);  // adjacency rebuilt
  }
  ASSERT_EQ(b.links.size(), a.links.size());
  for (std::size_t i = 0; i < a.links.size(); ++i) {
    EXPECT_EQ(b.links[i].a, a.links[i].a);
    EXPECT_EQ(b.links[i].b, a.links[i].b);
    EXPECT_EQ(b.links[i].rest_length, a.links[i].rest_length);
    EXPECT_EQ(b.links[i].stiffness, a.links[i].stiffness);
    EXPECT_EQ(b.links[i].damping, a.links[i].damping);
    EXPECT_EQ(b.links[i].kind, a.links[i].kind);
  }
  // Saving the loaded web must reproduce the section byte for byte, once the extra trailing byte
  // is removed.
  Bytes again;
  b.save_state(again);
  bytes.pop_back();
  EXPECT_EQ(again, bytes);
}

TEST(WebState, AChangedIndexInAnyThreadListIsRejected) {
  DemoWeb demo;
  Bytes good;
  demo.web.save_state(good);
  const WebThreadList* lists[] = {&demo.web.spare_threads, &demo.web.frame_threads, &demo.web.radii,
                                  &demo.web.spiral_threads};
  std::size_t list_start = 0;
  for (const WebThreadList* list : lists) {
    ASSERT_FALSE(list->empty());
    const WebThread& first = list->front();
    const std::size_t first_node = list_start + 8;  // T, node count
    const std::size_t first_link = first_node + 4 * first.nodes.size() + 4;
    for (const std::size_t at : {first_node, first_link}) {
      Bytes bad = good;
      // The changed index stays in range (0 becomes 1, anything else drops by 1), so only the
      // check sum can reveal the change.
      set_i32(bad, at, get_i32(bad, at) == 0 ? 1 : get_i32(bad, at) - 1);  // still a valid index
      // A copy of the demo web is loaded into, so the checks below show that the rejected load
      // left it untouched.
      Cobweb web = demo.web;
      EXPECT_EQ(load(web, bad), 0) << at;
      EXPECT_EQ(web.nodes.size(), demo.web.nodes.size());  // a rejected file changes nothing
      EXPECT_EQ(web.radii, demo.web.radii);
    }
    // Lists are stored in the order spare, frame, radii, spiral at the start of the section.
    // Adding each list's size gives the start of the next.
    list_start += thread_list_size(*list);
  }
}

TEST(WebState, AFileShorterThanItsCountsIsRejectedWithoutReadingPastItsEnd) {
  DemoWeb demo(4, 1);
  Bytes bytes;
  demo.web.save_state(bytes);
  // Every prefix, from empty to one byte short, must be rejected. load's exact-size copy lets a
  // sanitizer catch any read past the end. The small 4-radius web keeps the number of loads down.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    Cobweb web;
    ASSERT_EQ(load(web, cut), 0) << length;
    ASSERT_TRUE(web.nodes.empty());
  }
}

// A small sound section: one frame thread of two nodes and one link.
Cobweb small_web() {
  Cobweb web;
  web.add_node(Vec3(0, 0, 0), 1.0f, 1);
  web.add_node(Vec3(1, 0, 0), 1.0f, 1);
  WebLink l;
  l.a = 0;
  l.b = 1;
  l.kind = FrameLink;
  web.links.push_back(l);
  web.frame_threads.push_back(WebThread{{0, 1}, {0}, 1});
  web.radius_next_side_node = {1};
  web.radius_prev_side_node = {-1};
  // The sector tables have two entries and the side-node tables one, so an index of 1 or 7 in them
  // is out of range.
  web.sector_anchor_thread = {0, -1};
  web.sector_anchored = {1, 0};
  return web;
}

TEST(WebState, IndicesOutsideTheLoadedArraysAreRejected) {
  struct Case {
    const char* name;
    void (*damage)(Cobweb&);
  };
  // The damage is done before saving, so the saved check sums match the damaged lists. Only the
  // range checks can then reject the file. In the last-node case the thread keeps one link but has
  // only one node.
  const Case cases[] = {
      {"sound", [](Cobweb&) {}},
      {"link end", [](Cobweb& w) { w.links[0].b = 2; }},
      {"negative link end", [](Cobweb& w) { w.links[0].a = -1; }},
      {"thread node", [](Cobweb& w) { w.frame_threads[0].nodes[1] = 2; }},
      {"thread link", [](Cobweb& w) { w.frame_threads[0].links[0] = 1; }},
      {"thread without its last node", [](Cobweb& w) { w.frame_threads[0].nodes.pop_back(); }},
      {"side node", [](Cobweb& w) { w.radius_prev_side_node[0] = 7; }},
      {"anchor thread", [](Cobweb& w) { w.sector_anchor_thread[1] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cobweb source = small_web();
    c.damage(source);
    Bytes bytes;
    source.save_state(bytes);
    Cobweb web;
    EXPECT_EQ(load(web, bytes), std::strcmp(c.name, "sound") == 0 ? 1 : 0);
  }
}

TEST(WebState, NegativeOrAbsurdCountsAreRejected) {
  Cobweb source = small_web();
  Bytes good;
  source.save_state(good);
  // The undamaged bytes must load before any count is changed.
  ASSERT_EQ([&] { Cobweb w; return load(w, good); }(), 1);
  // Offsets of the counts in the small section.
  const std::size_t frame_list = 8, thread_node_count = 12, node_count = 8 + 29 + 16,
                    link_count = node_count + 4 + 2 * 56, first_table = link_count + 4 + 24,
                    last_table = first_table + 8 + 8 + 12;
  // These checks confirm the offsets: the frame list is 8 + 9 + 4 × 3 = 29 bytes, each node record
  // is 56 bytes, the link is 24, and the tables before the last are 8, 8 and 12.
  ASSERT_EQ(get_i32(good, node_count), 2);
  ASSERT_EQ(get_i32(good, link_count), 1);
  ASSERT_EQ(get_i32(good, last_table), 2);
  struct Case {
    std::size_t at;
    std::int32_t value;
  };
  // Each case is either negative, far beyond the bytes left, or one more entry than is stored
  // (node count 3, last table 3).
  const Case cases[] = {{0, -1},          {frame_list, -5},       {frame_list, 0x7fffffff},
                        {thread_node_count, -1}, {thread_node_count, 1 << 30}, {node_count, -1},
                        {node_count, 0x40000000}, {node_count, 3}, {link_count, -1},
                        {link_count, 0x7fffffff}, {first_table, -1}, {first_table, 100000},
                        {last_table, -1},  {last_table, 3}};
  for (const Case& c : cases) {
    Bytes bad = good;
    set_i32(bad, c.at, c.value);
    Cobweb web;
    EXPECT_EQ(load(web, bad), 0) << c.at << " " << c.value;
  }
}

}  // namespace
}  // namespace mossvale
