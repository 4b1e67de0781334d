// The drops' section of a web-state file: round trip, refusals that change
// nothing, and bytes that run out.
#include <gtest/gtest.h>

#include <vector>

#include "drops/drop_system.h"

namespace mossvale {
namespace {

// The cursor keeps a pointer into `bytes`, so the vector must outlive it; reading starts at
// position 0.
StateCursor cursor_over(const std::vector<std::uint8_t>& bytes) { return StateCursor{bytes.data(), bytes.size(), 0}; }

// Writes the low byte first: 2 becomes 02 00 00 00, which is why the saved count shows up in
// bytes[0].
void put_i32(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
}

TEST(DropState, SavedSectionLoadsBackAndSetsThePositions) {
  Cobweb web;
  DropSystem drops(web);
  drops.add_drop(Vec3(1, 2, 3), 2.1f, 1.0f);
  drops.add_drop(Vec3(4, 5, 6), 2.1f, 1.0f);
  std::vector<std::uint8_t> bytes;
  drops.save_state(bytes);
  // A four-byte drop count, then two four-byte node indices for each of the two drops.
  ASSERT_EQ(bytes.size(), 4u + 2u * 8u);
  EXPECT_EQ(bytes[0], 2);
  // The load must stop before this byte, leaving the cursor on it.
  bytes.push_back(0xAB);  // the leaves' section follows

  // The file's node indices point the other way round.
  std::vector<std::uint8_t> swapped;
  // Count 2, then drop 0 takes nodes 2 and 3 (made by the add at (4, 5, 6)) and drop 1 takes nodes
  // 0 and 1, so positions follow the nodes.
  put_i32(swapped, 2);
  put_i32(swapped, 2);
  put_i32(swapped, 3);
  put_i32(swapped, 0);
  put_i32(swapped, 1);
  StateCursor c = cursor_over(swapped);
  ASSERT_EQ(drops.load_state(c), 1);
  EXPECT_EQ(c.position, swapped.size());
  EXPECT_EQ(drops.drops()[0].node_a, 2);
  EXPECT_EQ(drops.drops()[1].node_b, 1);
  EXPECT_EQ(drops.drops()[0].pos_a, Vec3(4, 5, 6));
  EXPECT_EQ(drops.drops()[0].prev_b, Vec3(4, 5, 6));

  // Loading the saved bytes brings back the first order.
  StateCursor back = cursor_over(bytes);
  ASSERT_EQ(drops.load_state(back), 1);
  EXPECT_EQ(back.position, bytes.size() - 1);
  EXPECT_EQ(drops.drops()[0].node_a, 0);
  EXPECT_EQ(drops.drops()[0].pos_b, Vec3(1, 2, 3));
}

TEST(DropState, ZeroDropsIntoZeroDropsIsAccepted) {
  Cobweb web;
  DropSystem drops(web);
  std::vector<std::uint8_t> bytes;
  put_i32(bytes, 0);
  StateCursor c = cursor_over(bytes);
  EXPECT_EQ(drops.load_state(c), 1);
  EXPECT_EQ(c.position, 4u);
}

// Every refusal must leave the cursor at 0 and the drops, their nodes and positions as they were.
TEST(DropState, UnsoundSectionsAreRefusedWithoutChanges) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> words;
    std::size_t cut;  // bytes dropped from the end
  };
  // Two drops hold nodes 0 to 3, so the count must be exactly 2 and each index must be in 0..3;
  // the cut leaves 17 of 20 bytes.
  const Case cases[] = {
      {"one drop too many", {3, 0, 1, 2, 3, 0, 1}, 0},
      {"one drop too few", {1, 0, 1}, 0},
      {"negative count", {-2, 0, 1, 2, 3}, 0},
      {"bytes run out", {2, 0, 1, 2, 3}, 3},
      {"index beyond the nodes", {2, 0, 1, 2, 4}, 0},
      {"negative index", {2, 0, -1, 2, 3}, 0},
      {"no bytes at all", {}, 0},
  };
  for (const Case& c : cases) {
    Cobweb web;
    DropSystem drops(web);
    drops.add_drop(Vec3(1, 2, 3), 2.1f, 1.0f);
    drops.add_drop(Vec3(4, 5, 6), 2.1f, 1.0f);
    // A position no load would set, so any partial rewrite shows.
    drops.drops()[0].pos_a = Vec3(7, 7, 7);
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t w : c.words) put_i32(bytes, w);
    bytes.resize(bytes.size() - c.cut);
    StateCursor cursor = cursor_over(bytes);
    EXPECT_EQ(drops.load_state(cursor), 0) << c.what;
    EXPECT_EQ(cursor.position, 0u) << c.what;
    EXPECT_EQ(drops.drops()[0].node_a, 0) << c.what;
    EXPECT_EQ(drops.drops()[1].node_b, 3) << c.what;
    EXPECT_EQ(drops.drops()[0].pos_a, Vec3(7, 7, 7)) << c.what;
  }
}

}  // namespace
}  // namespace mossvale
