/*
 * Implements the adaptive audio predictor. audio_predict shifts the channel's delta history and
 * forms a weighted sum of the last byte, the past deltas and the previous channel's delta.
 * audio_update scores how each weight change would have fitted and, every 32 bytes, moves one
 * weight. Predict must come before update on the same channel, because update reads the d values
 * and byte_count that predict just changed.
 */
#include <cstdlib>

#include "assets/rar20_format.h"

namespace mossvale::rar20 {

std::uint32_t audio_predict(AudioChannel& ch, std::int32_t channel_delta) {
  ch.byte_count++;
  ch.d[3] = ch.d[2];
  ch.d[2] = ch.d[1];
  ch.d[1] = ch.last_delta - ch.d[0];
  ch.d[0] = ch.last_delta;
  const std::int32_t sum = 8 * ch.last_byte + ch.k[0] * ch.d[0] + ch.k[1] * ch.d[1] + ch.k[2] * ch.d[2] +
                           ch.k[3] * ch.d[3] + ch.k[4] * channel_delta;
  // The weights work in eighths, so the sum is divided by 8 and cut to one byte.
  return std::uint32_t(sum >> 3) & 0xFF;
}

void audio_update(AudioChannel& ch, std::int32_t& channel_delta, std::uint32_t s, std::uint32_t out) {
  const std::int32_t delta = 8 * std::int32_t(static_cast<std::int8_t>(s));
  ch.dif[0] += std::uint32_t(std::abs(delta));
  ch.dif[1] += std::uint32_t(std::abs(delta - ch.d[0]));
  ch.dif[2] += std::uint32_t(std::abs(delta + ch.d[0]));
  ch.dif[3] += std::uint32_t(std::abs(delta - ch.d[1]));
  ch.dif[4] += std::uint32_t(std::abs(delta + ch.d[1]));
  ch.dif[5] += std::uint32_t(std::abs(delta - ch.d[2]));
  ch.dif[6] += std::uint32_t(std::abs(delta + ch.d[2]));
  ch.dif[7] += std::uint32_t(std::abs(delta - ch.d[3]));
  ch.dif[8] += std::uint32_t(std::abs(delta + ch.d[3]));
  ch.dif[9] += std::uint32_t(std::abs(delta - channel_delta));
  ch.dif[10] += std::uint32_t(std::abs(delta + channel_delta));

  channel_delta = ch.last_delta = std::int32_t(static_cast<std::int8_t>(std::uint8_t(out - std::uint32_t(ch.last_byte))));
  ch.last_byte = std::int32_t(out);

  if ((ch.byte_count & 31) != 0) return;
  std::uint32_t min_dif = ch.dif[0];
  int best = 0;
  for (int i = 1; i < 11; ++i) {
    if (ch.dif[i] < min_dif) {
      min_dif = ch.dif[i];
      best = i;
    }
  }
  for (std::uint32_t& d : ch.dif) d = 0;
  if (best == 0) return;
  // Scores 1 and 2 belong to k[0], 3 and 4 to k[1], up to 9 and 10 for k[4]. An odd winner lowers
  // its weight and an even one raises it, which keeps each weight within -17..16.
  std::int32_t& k = ch.k[(best - 1) / 2];
  if (best % 2 == 1) {
    if (k >= -16) k--;
  } else {
    if (k < 16) k++;
  }
}

}  // namespace mossvale::rar20
