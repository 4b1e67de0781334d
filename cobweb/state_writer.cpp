/*
 * Appends values to a growing byte vector, lowest byte first, so the output does not depend on the
 * host's byte order. Signed integers and floats go through put_u32 as their 32-bit patterns. A
 * vector is written as three floats, and an index list as its count followed by the values.
 */
#include "cobweb/state_writer.h"

#include <bit>

namespace mossvale {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 24));
}

void put_i32(std::vector<std::uint8_t>& out, std::int32_t v) { put_u32(out, static_cast<std::uint32_t>(v)); }

void put_f32(std::vector<std::uint8_t>& out, float v) { put_u32(out, std::bit_cast<std::uint32_t>(v)); }

void put_vec(std::vector<std::uint8_t>& out, const Vec3& v) {
  put_f32(out, v.x);
  put_f32(out, v.y);
  put_f32(out, v.z);
}

void put_indices(std::vector<std::uint8_t>& out, const std::vector<std::int32_t>& values) {
  put_i32(out, static_cast<std::int32_t>(values.size()));
  for (const std::int32_t v : values) put_i32(out, v);
}

}  // namespace mossvale
