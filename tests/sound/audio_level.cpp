// audio_level FILE SECONDS: the level (root mean square, 0 ... 32768) of the
// first SECONDS of a capture of SDL's file-writing audio driver (16-bit
// stereo at 44100 Hz), from the first sound on; "short" when the file holds
// less.
#include <cstdio>
#include <cstdlib>

#include "tests/sound/audio_capture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: audio_level FILE SECONDS\n");
    return 2;
  }
  const std::vector<std::int16_t> samples = mossvale::test::read_samples(argv[1]);
  const std::size_t count = static_cast<std::size_t>(std::atof(argv[2]) * 44100) * 2;
  const std::size_t start = mossvale::test::first_sound(samples);
  if (samples.size() - start < count) {
    std::printf("short\n");
    return 1;
  }
  std::printf("%.0f\n", mossvale::test::rms(samples, start, count));
  return 0;
}
