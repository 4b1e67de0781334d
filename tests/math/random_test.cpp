/*
 * Checks the seeded generator and random_int, which adds the next draw modulo the range size to
 * low. Ranges covered are one-value, two-value, reversed and full-int.
 */
#include "device/math/random.h"

#include <climits>
#include <set>

#include <gtest/gtest.h>

namespace mossvale {
namespace {

TEST(Random, ClassicSequenceFromSeedOne) {
  seed_random(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(random_next(), value);
}

TEST(Random, IntIsLowPlusRemainder) {
  seed_random(1);
  // With seed 1 the first draws are 41, 18467 and 6334. 41 % 10 = 1 gives 11, and -5..5 holds 11
  // values.
  EXPECT_EQ(random_int(10, 19), 10 + 41 % 10);
  EXPECT_EQ(random_int(-5, 5), -5 + 18467 % 11);
  EXPECT_EQ(random_int(1, 5), 1 + 6334 % 5);
}

TEST(Random, BothEndsInclusive) {
  seed_random(12345);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(random_int(5, 5), 5);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(random_int(0, 1));
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST(Random, EmptyOrHugeRangeIsSafe) {
  seed_random(7);
  EXPECT_EQ(random_int(10, 9), 10);  // would otherwise divide by zero
  EXPECT_EQ(random_int(3, -4), 3);
  const int wide = random_int(INT_MIN, INT_MAX);
  EXPECT_GE(wide, INT_MIN);
  // One draw is at most 32767, so even the full int range only reaches INT_MIN + 32767.
  EXPECT_LE(wide, INT_MIN + 32767);
}

}  // namespace
}  // namespace mossvale
