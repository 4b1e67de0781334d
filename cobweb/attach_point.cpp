// Scoring candidate attach points on a thread: samples every hundredth of the
// thread and prefers points close to the wanted direction, near the origin
// and towards +y.
#include <array>
#include <cstddef>

#include "cobweb/cobweb.h"
#include "device/math/geometry.h"

namespace mossvale {

namespace {

// One sampled point of the thread: its angle from the wanted direction, its distance from the
// origin, its y coordinate, and the fraction t it was found at.
struct Sample {
  float angle;
  float distance;
  float height;
  float t;
  Vec3 point;
};

// The samples t = 0, 0.01, ... (accumulated in float) give 101 points.
constexpr std::size_t kMaxSamples = 128;

// Smallest and largest value of one quantity over the kept samples, used to scale that quantity to
// 0..1 before scoring.
struct Range {
  float min = 0.0f;
  float max = 0.0f;
  // (value - min) / (max - min); a list whose values are all equal gives 0.
  float normalise(float value) const {
    const float span = max - min;
    return span == 0.0f ? 0.0f : (value - min) / span;
  }
};

// Needs count >= 1 because the range starts from samples[0]; find_attach_point only calls it after
// returning early on an empty sample list.
template <typename Get>
Range range_of(const std::array<Sample, kMaxSamples>& samples, std::size_t count, Get get) {
  Range r{get(samples[0]), get(samples[0])};
  for (std::size_t i = 1; i < count; ++i) {
    const float v = get(samples[i]);
    if (v < r.min) r.min = v;
    if (v > r.max) r.max = v;
  }
  return r;
}

}  // namespace

float Cobweb::find_attach_point(const Vec3& origin, const Vec3& wanted, const Vec3& side_a,
                                const Vec3& side_b, const WebThread& thread, Vec3& point) {
  // Samples whose within_sector result differs from the wanted direction's are dropped.
  const bool reference = within_sector(wanted, side_a, side_b);
  std::array<Sample, kMaxSamples> samples;
  std::size_t count = 0;
  for (float t = 0.0f; t <= 1.0f && count < kMaxSamples; t += 0.01f) {
    Vec3 p;
    // Fractions past the thread's end give -1 and are skipped; locating may reorient a link along
    // the thread, which is why this method is not const.
    if (locate_on_thread(thread, t, p) < 0) continue;
    const Vec3 v = p - origin;
    if (within_sector(v, side_a, side_b) != reference) continue;
    samples[count++] = Sample{angle_between_directions(wanted, v), vec_length(v), p.y, t, p};
  }
  if (count == 0) return -1.0f;

  const Range angles = range_of(samples, count, [](const Sample& s) { return s.angle; });
  const Range distances = range_of(samples, count, [](const Sample& s) { return s.distance; });
  const Range heights = range_of(samples, count, [](const Sample& s) { return s.height; });

  float best = 1000.0f;
  std::size_t chosen = count;
  for (std::size_t i = 0; i < count; ++i) {
    const float a = angles.normalise(samples[i].angle);
    const float d = distances.normalise(samples[i].distance);
    const float h = heights.normalise(samples[i].height);
    // Lower is better. Each term lies in 0..1, so finite scores lie in 0..2: the sample with the
    // smallest angle, the smallest distance and the greatest y scores 0, and one that is worst on
    // all three scores 1 + 0.8 + 0.2 = 2.
    const float score = a + 0.8f * d * d + 0.2f * (1.0f - h) * (1.0f - h);
    if (score < best) {  // the first of equal scores wins
      best = score;
      chosen = i;
    }
  }
  // Reached only when no score fell below 1000; since finite scores are at most 2, that means
  // every score was NaN.
  if (chosen == count) return -1.0f;
  point = samples[chosen].point;
  return samples[chosen].t;
}

float Cobweb::find_attach_point_in_list(const Vec3& origin, const Vec3& wanted,
                                        const Vec3& side_a, const Vec3& side_b,
                                        const WebThreadList& list, Vec3& point,
                                        std::int32_t& index) {
  index = -1;
  float result = -1.0f;
  // 2π. Across threads, the point whose direction from origin is closest to wanted wins, and the
  // first thread wins a tie; point is written only on a win, so with no candidate the result is -1
  // and index stays -1.
  float best = 6.2831855f;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Vec3 p;
    const float t = find_attach_point(origin, wanted, side_a, side_b, list[i], p);
    if (t < 0.0f) continue;
    const float d = angle_between_directions(p - origin, wanted);
    if (d < best) {
      best = d;
      result = t;
      index = static_cast<std::int32_t>(i);
      point = p;
    }
  }
  return result;
}

}  // namespace mossvale
