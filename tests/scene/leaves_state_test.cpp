// The leaves' section of a web-state file: round trip, and every kind of
// damage rejected without a change.
#include <gtest/gtest.h>

#include "cobweb/state_writer.h"
#include "scene/leaves_state.h"

namespace mossvale {
namespace {

// The web has 10 nodes and 6 links, so valid indices are 0 to 9 for nodes and 0 to 5 for links.
// Leaf 0 holds nodes {0, 1, 2} and links {0, 1}, and leaf 1 holds nodes {3, 4} and link {2}.
class LeavesState : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 10; ++i) web.nodes.emplace_back(Vec3(), 1.0f, 1);
    web.links.resize(6);
    leaves.resize(2);
    leaves[0].attached_nodes = {0, 1, 2};
    leaves[0].attached_links = {0, 1};
    leaves[1].attached_nodes = {3, 4};
    leaves[1].attached_links = {2};
  }
  // Each call points the cursor at the start of bytes, so the position checks are relative to that
  // buffer. The result is load_leaves_state's int: 1 on success, 0 on rejection.
  int load(const std::vector<std::uint8_t>& bytes) {
    cursor = StateCursor{bytes.data(), bytes.size(), 0};
    return load_leaves_state(cursor, leaves, web);
  }
  Cobweb web;
  LeafList leaves;
  StateCursor cursor;
};

TEST_F(LeavesState, RoundTripOverwritesInPlace) {
  LeafList saved = leaves;
  saved[0].attached_nodes = {9, 8, 7};
  saved[1].attached_links = {5};  // the lists keep their sizes
  std::vector<std::uint8_t> bytes;
  save_leaves_state(saved, bytes);
  // The extra byte must stay unread: the cursor stops one short of the end.
  bytes.push_back(0xAB);  // whatever follows stays for the next reader
  ASSERT_EQ(load(bytes), 1);
  EXPECT_EQ(leaves[0].attached_nodes, saved[0].attached_nodes);
  EXPECT_EQ(leaves[1].attached_links, saved[1].attached_links);
  EXPECT_EQ(cursor.position, bytes.size() - 1);
}

TEST_F(LeavesState, DamageIsRejectedWithoutChange) {
  const LeafList before = leaves;
  // The section layout is a leaf count, then for each leaf its node list followed by its link
  // list. The cases below rely on that order.
  auto section = [](std::int32_t count, std::vector<std::vector<std::int32_t>> lists) {
    std::vector<std::uint8_t> out;
    put_i32(out, count);
    for (const auto& l : lists) put_indices(out, l);
    return out;
  };
  std::vector<std::uint8_t> long_count;
  put_i32(long_count, 2);
  // This claims a 1000000-long node list for leaf 0 while no elements follow.
  put_i32(long_count, 1000000);  // far more nodes than bytes follow
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"different leaf count", section(3, {{0}, {0}, {0}, {0}, {0}, {0}})},
      {"node index beyond the web", section(2, {{0, 10}, {0}, {1}, {1}})},
      {"link index beyond the web", section(2, {{0}, {6}, {1}, {1}})},
      {"negative index", section(2, {{0}, {0}, {-1}, {1}})},
      {"cut short", section(2, {{0, 1}, {0}})},
      {"list count past the end", long_count},
      {"a node list longer than the leaf's", section(2, {{0, 1, 2, 3}, {0}, {1}, {1}})},
  };
  // After each rejection, the cursor is back at 0 and both leaves are untouched, so the whole
  // section is checked before anything is written.
  for (const auto& c : cases) {
    EXPECT_EQ(load(c.bytes), 0) << c.what;
    EXPECT_EQ(cursor.position, 0u) << c.what;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      EXPECT_EQ(leaves[i].attached_nodes, before[i].attached_nodes) << c.what;
      EXPECT_EQ(leaves[i].attached_links, before[i].attached_links) << c.what;
    }
  }
}

// Leaf 0's node list {5} replaces only its first node, giving {5, 1, 2}. The three empty lists
// change nothing.
TEST_F(LeavesState, AShorterListOverwritesFromTheStartAndKeepsTheRest) {
  std::vector<std::uint8_t> bytes;
  put_i32(bytes, 2);
  put_indices(bytes, {5});
  put_indices(bytes, {});
  put_indices(bytes, {});
  put_indices(bytes, {});
  const LeafList before = leaves;
  ASSERT_EQ(load(bytes), 1);
  EXPECT_EQ(leaves[0].attached_nodes, (std::vector<std::int32_t>{5, 1, 2}));
  EXPECT_EQ(leaves[0].attached_links, before[0].attached_links);
  EXPECT_EQ(leaves[1].attached_nodes, before[1].attached_nodes);
}

// With two nodes left, leaf 0's node 2 and leaf 1's nodes 3 and 4 are out of range. The load fails
// even though every incoming list is empty.
TEST_F(LeavesState, KeptIndicesMustFitTheWebToo) {
  web.nodes.resize(2);  // the leaves' nodes 2, 3 and 4 are gone
  std::vector<std::uint8_t> bytes;
  put_i32(bytes, 2);
  for (int i = 0; i < 4; ++i) put_indices(bytes, {});
  const LeafList before = leaves;
  EXPECT_EQ(load(bytes), 0);
  EXPECT_EQ(leaves[0].attached_nodes, before[0].attached_nodes);
}

// A section saved with zero leaves loads successfully into an empty list.
TEST_F(LeavesState, NoLeavesLoadsAnEmptySection) {
  leaves.clear();
  std::vector<std::uint8_t> bytes;
  save_leaves_state(leaves, bytes);
  EXPECT_EQ(load(bytes), 1);
}

}  // namespace
}  // namespace mossvale
