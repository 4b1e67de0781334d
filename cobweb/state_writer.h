#pragma once
// Appending little-endian numbers to a web-state file being written (the
// counterpart of StateCursor).
#include <cstdint>
#include <vector>

#include "device/math/vec3.h"

namespace mossvale {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v);
void put_i32(std::vector<std::uint8_t>& out, std::int32_t v);
void put_f32(std::vector<std::uint8_t>& out, float v);
void put_vec(std::vector<std::uint8_t>& out, const Vec3& v);
// A count, then the values.
void put_indices(std::vector<std::uint8_t>& out, const std::vector<std::int32_t>& values);

}  // namespace mossvale
