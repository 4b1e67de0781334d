/*
 * Checks read_bytes, which copies a given number of bytes from a cursor into a destination and
 * advances the cursor by that count. It covers two fields read back to back, a zero-length read
 * and a char cursor.
 */
#include "device/math/byte_cursor.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace mossvale {
namespace {

TEST(ReadBytes, CopiesFieldAfterFieldAndAdvances) {
  const std::uint8_t data[] = {1, 0, 0, 0, 0, 0, 0x80, 0x3F, 9};
  const std::uint8_t* cursor = data;
  std::int32_t count = 0;
  float value = 0.0f;
  read_bytes(&count, cursor, sizeof count);
  read_bytes(&value, cursor, sizeof value);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(cursor, data + 8);
  read_bytes(nullptr, cursor, 0);
  EXPECT_EQ(cursor, data + 8);

  const char text[] = "abcd";
  const char* c = text;
  char two[2];
  read_bytes(two, c, 2);
  EXPECT_EQ(std::memcmp(two, "ab", 2), 0);
  EXPECT_EQ(c, text + 2);
}

}  // namespace
}  // namespace mossvale
