#include <cmath>

#include "tools/gen/media.h"
#include "tools/gen/ogg_vorbis.h"
#include "tools/gen/vecmath.h"

namespace mossvale::gen {

void make_music(MediaSet& media) {
  StereoBuffer s;
  const int n = s.sample_rate * 4;
  s.left.resize(n);
  s.right.resize(n);
  for (int i = 0; i < n; ++i) {
    float t = float(i) / s.sample_rate;
    float v = 0.2f * std::sin(2 * kPi * 220 * t) * std::sin(kPi * t / 4);
    s.left[i] = s.right[i] = v;
  }
  media.add("resources/SOUND_468.ogg", encode_ogg_vorbis(s, 0.3f));
}

}  // namespace mossvale::gen
