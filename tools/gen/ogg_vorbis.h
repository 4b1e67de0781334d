#pragma once
// Ogg Vorbis encoding of a stereo sample buffer through libvorbisenc, with a
// fixed stream serial number so that the same samples give the same bytes.
#include <cstdint>
#include <vector>

namespace mossvale::gen {

struct StereoBuffer {
  int sample_rate = 44100;
  std::vector<float> left;
  std::vector<float> right;
};

// quality: libvorbisenc's VBR quality, -0.1 .. 1.0.
std::vector<uint8_t> encode_ogg_vorbis(const StereoBuffer& sound, float quality);

}  // namespace mossvale::gen
