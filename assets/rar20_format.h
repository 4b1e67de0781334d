#pragma once
// Sizes of the RAR 2.0 compressed format shared by the decoder and our archiver.
#include <cstdint>

namespace mossvale::rar20 {

inline constexpr std::uint32_t kWindowSize = 0x100000;  // 1 MiB history
inline constexpr std::uint32_t kWindowMask = kWindowSize - 1;

// Symbol alphabets of one table set.
inline constexpr std::uint32_t kLiteralTableSize = 298;   // LD: literals, repeats, table change, lengths
inline constexpr std::uint32_t kDistanceTableSize = 48;   // DD
inline constexpr std::uint32_t kRepeatTableSize = 28;     // RD: lengths after an old distance
inline constexpr std::uint32_t kBitLengthTableSize = 19;  // BD: codes of the code lengths
inline constexpr std::uint32_t kAudioTableSize = 257;     // MD: one per audio channel
inline constexpr std::uint32_t kMaxAudioChannels = 4;
inline constexpr std::uint32_t kLzTableSetSize = kLiteralTableSize + kDistanceTableSize + kRepeatTableSize;
inline constexpr std::uint32_t kOldTableSize = kAudioTableSize * kMaxAudioChannels;  // 1028

// Symbols of the literal table.
inline constexpr std::uint32_t kRepeatLastSymbol = 256;  // last length and distance again
inline constexpr std::uint32_t kOldDistanceSymbol = 257;  // 257..260: one of the four last distances
inline constexpr std::uint32_t kShortDistanceSymbol = 261;  // 261..268: length 2, distance up to 256
inline constexpr std::uint32_t kTableChangeSymbol = 269;
inline constexpr std::uint32_t kMatchSymbol = 270;  // 270..297: length slot of a new match
inline constexpr std::uint32_t kAudioTableChangeSymbol = 256;

// Code-length symbols of the bit-length table.
inline constexpr std::uint32_t kRepeatPreviousLength = 16;  // 2 extra bits: 3..6 times
inline constexpr std::uint32_t kShortZeroRun = 17;          // 3 extra bits: 3..10 zeros
inline constexpr std::uint32_t kLongZeroRun = 18;           // 7 extra bits: 11..138 zeros

inline constexpr std::uint32_t kMaxCodeLength = 15;

// Matches at these distances and beyond are coded one (two) shorter.
inline constexpr std::uint32_t kLongDistance1 = 0x2000;
inline constexpr std::uint32_t kLongDistance2 = 0x40000;
// After an old distance, lengths are coded one shorter from this distance on too.
inline constexpr std::uint32_t kOldDistanceThreshold = 0x101;

// Per-channel state of the multimedia (audio) predictor.
struct AudioChannel {
  std::int32_t k[5]{};  // K1..K5
  std::int32_t d[4]{};  // D1..D4
  std::int32_t last_delta = 0;
  std::uint32_t dif[11]{};
  std::uint32_t byte_count = 0;
  std::int32_t last_byte = 0;
};

// Audio predictor step shared by the decoder and the archiver: the prediction
// for the next byte of `channel`.
std::uint32_t audio_predict(AudioChannel& channel, std::int32_t channel_delta);
// Updates the predictor after symbol `s` gave `out` (the same prediction as before).
void audio_update(AudioChannel& channel, std::int32_t& channel_delta, std::uint32_t s, std::uint32_t out);

}  // namespace mossvale::rar20
