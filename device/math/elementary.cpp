/*
 * Float math functions that widen to double, call the matching std function and narrow the result
 * once. The widening is exact, so the only float rounding is the final cast, and results follow
 * the C runtime's double routines.
 */
#include "device/math/elementary.h"

#include <cmath>

namespace mossvale {

// Each function works in double and rounds once on return.
float float_sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float float_cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float float_tan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
float float_atan(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
float float_atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float float_acos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float float_asin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
float float_sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float float_pow(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
float float_fmod(float x, float y) {
  return static_cast<float>(std::fmod(static_cast<double>(x), static_cast<double>(y)));
}
float float_fabs(float x) { return std::fabs(x); }

}  // namespace mossvale
