#pragma once
// Float forms of the elementary functions. Each one widens its arguments to
// double, calls the C runtime's double function and rounds the result back to
// float, so results match bit for bit wherever the same runtime is used.
// All angles are radians.

namespace mossvale {

// Pi and its common fractions as the nearest floats.
inline constexpr float kPi = 3.14159265358979323846f;       // 0x40490FDB
inline constexpr float kHalfPi = 1.57079632679489661923f;   // 0x3FC90FDB (1.5707964)
inline constexpr float kQuarterPi = 0.78539816339744830962f; // 0x3F490FDB (0.7853982)

float float_sin(float x);
float float_cos(float x);
float float_tan(float x);
float float_atan(float x);
float float_atan2(float y, float x);
float float_acos(float x);
float float_asin(float x);
float float_sqrt(float x);
float float_pow(float x, float y);
float float_fmod(float x, float y);
float float_fabs(float x);

}  // namespace mossvale
