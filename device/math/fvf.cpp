/*
 * Sums the byte size of each component whose flag bit is set in fvf; bits without a size add
 * nothing.
 */
#include "device/math/fvf.h"

namespace mossvale {

std::uint32_t fvf_vertex_size(std::uint32_t fvf) {
  std::uint32_t size = 0;
  if (fvf & FVF_XYZ) size += 12;
  if (fvf & FVF_NORMAL) size += 12;
  if (fvf & FVF_PSIZE) size += 4;
  if (fvf & FVF_DIFFUSE) size += 4;
  if (fvf & FVF_SPECULAR) size += 4;
  if (fvf & FVF_TEX1) size += 8;
  return size;
}

}  // namespace mossvale
