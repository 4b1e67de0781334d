#pragma once
// Flexible vertex format flags of the vertex layouts the program uses, and the
// size in bytes of one vertex of a format.
//
//   fvf_vertex_size(fvf)  12 for FVF_XYZ, 12 for FVF_NORMAL, 4 each for
//                         FVF_PSIZE, FVF_DIFFUSE and FVF_SPECULAR, 8 for one
//                         set of 2D texture coordinates (FVF_TEX1); other
//                         flags are not counted.
#include <cstdint>

namespace mossvale {

inline constexpr std::uint32_t FVF_XYZ = 0x002;
inline constexpr std::uint32_t FVF_NORMAL = 0x010;
inline constexpr std::uint32_t FVF_PSIZE = 0x020;
inline constexpr std::uint32_t FVF_DIFFUSE = 0x040;
inline constexpr std::uint32_t FVF_SPECULAR = 0x080;
inline constexpr std::uint32_t FVF_TEX1 = 0x100;

std::uint32_t fvf_vertex_size(std::uint32_t fvf);

}  // namespace mossvale
