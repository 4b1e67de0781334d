// The drop surface over balls recorded from the running scene (two seeds,
// frames every minute, folded balls at 30, 45 and 74 degrees from y, two
// drops merging, and frames whose surface once had holes): every edge of
// every frame's surface is shared by exactly two triangles. The fixture is
// written by `mossvale-tool drops --record`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drops/metaball_surface.h"
#include "drops/surface_edges.h"

namespace mossvale {
namespace {

struct RecordedBall {
  Vec3 centre;
  float radius = 0.0f;
  Vec3 stretch;
};

struct RecordedFrame {
  std::string name;  // seed, time and why it was recorded
  std::string why;
  std::vector<RecordedBall> balls;
};

std::vector<RecordedFrame> load_frames(const std::string& path) {
  std::vector<RecordedFrame> frames;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "frame") {
      RecordedFrame f;
      std::string seed, time;
      words >> seed >> time >> f.why;
      f.name = "seed " + seed + " t " + time + " " + f.why;
      frames.push_back(f);
    } else if (tag == "ball" && !frames.empty()) {
      RecordedBall b;
      words >> b.centre.x >> b.centre.y >> b.centre.z >> b.radius >> b.stretch.x >> b.stretch.y >> b.stretch.z;
      if (words) frames.back().balls.push_back(b);
    }
  }
  return frames;
}

float tilt_degrees(const Vec3& e) {
  const float a = std::acos(std::fabs(e.y) / vec_length(e)) * 180.0f / 3.14159265f;
  return a;
}

TEST(RecordedDropSurface, EveryEdgeIsSharedByExactlyTwoTriangles) {
  const std::vector<RecordedFrame> frames = load_frames(MOSSVALE_DROPS_FIXTURE_DIR "/recorded_drop_balls.txt");
  ASSERT_GE(frames.size(), 24u);

  // The fixture holds what it claims: folded balls at each tilt, merging drops.
  std::set<int> tilts;
  bool merging = false;
  for (const RecordedFrame& f : frames) {
    for (const RecordedBall& b : f.balls)
      if (vec_length(b.stretch) < 0.7f) tilts.insert(static_cast<int>(std::lround(tilt_degrees(b.stretch))));
    merging = merging || f.why == "merging";
  }
  for (int t : {30, 45, 74}) EXPECT_TRUE(tilts.count(t)) << "no folded ball at " << t << " degrees";
  EXPECT_TRUE(merging);

  MetaballSurface surface(Vec3(0.8f, 0.8f, 0.8f), 3, 3, 3);
  std::vector<SurfaceVertex> out;
  for (const RecordedFrame& f : frames) {
    surface.clear_balls();
    for (const RecordedBall& b : f.balls) surface.add_ball(b.centre, b.radius, b.stretch);
    surface.polygonize(out);
    EXPECT_FALSE(out.empty()) << f.name;
    EXPECT_EQ(count_open_edges(out), 0u) << f.name;
  }
}

}  // namespace
}  // namespace mossvale
