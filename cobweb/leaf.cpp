/*
 * Computes the unit normal of a leaf triangle from its three corners.
 */
#include "cobweb/leaf.h"

namespace mossvale {

Vec3 LeafTriangle::normal() const {
  return vec_normalized(vec_cross(corners[1] - corners[0], corners[2] - corners[0]));
}

}  // namespace mossvale
