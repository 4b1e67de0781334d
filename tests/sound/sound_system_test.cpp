// The music player against SDL's file-writing audio driver: the piece plays,
// loops without a gap, follows the volume, and a missing device or damaged
// data mean silence, not a failure.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <thread>

#include "resources/resources.h"
#include "platform/resources.h"
#include "sound/sound_system.h"
#include "tests/sound/audio_capture.h"
#include "tools/gen/ogg_vorbis.h"

namespace mossvale {
namespace {

constexpr int kRate = 44100;

struct LinesLog : LogSink {
  std::vector<std::string> lines;
  void line(std::string_view text) override { lines.emplace_back(text); }
};

class SoundSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "mossvale-sound-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Plays `ogg` at `volume` until the capture holds `seconds` of sound.
  std::vector<std::int16_t> capture(std::span<const std::uint8_t> ogg, int volume, double seconds) {
    const std::filesystem::path file = dir_ / ("capture" + std::to_string(captures_++) + ".raw");
    test::DiskAudio driver(file);
    SoundSystem sound;
    LinesLog log;
    EXPECT_TRUE(sound.init(log));
    sound.set_volume(volume);
    EXPECT_TRUE(sound.play_loop(ogg, log));
    // The device writes silence until the music starts, which takes longer
    // on a busy machine: wait (a minute at most) for the sound itself, past
    // the leading silence, to reach the length asked for. The capture grows
    // fast, so only what came since the last look is read.
    const std::size_t wanted = static_cast<std::size_t>(seconds * kRate) * 2 + kRate / 2;
    std::ifstream growing(file, std::ios::binary);
    std::size_t read = 0, sound_from = SIZE_MAX;
    for (int i = 0; i < 600 && (sound_from == SIZE_MAX || read - sound_from < wanted); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      growing.clear();
      std::int16_t sample = 0;
      while (growing.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
        if (sample != 0 && sound_from == SIZE_MAX) sound_from = read;
        ++read;
        if (sound_from != SIZE_MAX && read - sound_from >= wanted) break;
      }
      // Half a sample read at the end: read it again whole next time.
      if (const std::streamsize part = growing.gcount(); part > 0 && part < 2) {
        growing.clear();
        growing.seekg(-part, std::ios::cur);
      }
    }
    sound.shut_down_sound();
    EXPECT_FALSE(sound.is_open());
    std::vector<std::int16_t> samples = test::read_samples(file);
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(test::first_sound(samples)));
    return samples;
  }

  std::filesystem::path dir_;
  int captures_ = 0;
};

// A steady tone of whole periods, so that a seamless loop is a steady tone too.
std::vector<std::uint8_t> steady_tone(int frames) {
  gen::StereoBuffer tone;
  tone.left.resize(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) tone.left[static_cast<std::size_t>(i)] = 0.5f * std::sin(2 * M_PI * i / 100.0);
  tone.right = tone.left;
  return gen::encode_ogg_vorbis(tone, 0.6f);
}

TEST_F(SoundSystemTest, TheMusicResourcePlaysAndFollowsTheVolume) {
  ensure_resources_linked();
  const std::span<const std::uint8_t> music = find_resource("SOUND", 468);
  ASSERT_GT(music.size(), 4u);
  const std::vector<std::int16_t> loud = capture(music, 100, 3.0);
  const std::vector<std::int16_t> quiet = capture(music, 25, 3.0);
  const std::size_t span = 3 * kRate * 2;
  ASSERT_GE(loud.size(), span);
  ASSERT_GE(quiet.size(), span);
  const double loud_level = test::rms(loud, 0, span), quiet_level = test::rms(quiet, 0, span);
  EXPECT_GT(loud_level, 300.0) << "the music is (nearly) silent";
  EXPECT_NEAR(quiet_level / loud_level, 0.25, 0.02);
}

TEST_F(SoundSystemTest, ThePieceLoopsWithoutAGap) {
  const std::vector<std::uint8_t> tone = steady_tone(kRate / 4);  // 0.25 s a round
  const std::vector<std::int16_t> samples = capture(tone, 100, 1.6);
  // Level per 5 ms window over six rounds: no window may fall silent.
  const std::size_t window = kRate / 200 * 2;
  ASSERT_GE(samples.size(), 6 * (kRate / 4) * 2u);
  const double steady = test::rms(samples, 0, 6 * (kRate / 4) * 2);
  EXPECT_GT(steady, 5000.0);
  for (std::size_t first = window; first + window <= 6u * (kRate / 4) * 2; first += window) {
    ASSERT_GT(test::rms(samples, first, window), 0.7 * steady) << "dip at frame " << first / 2;
  }
}

TEST_F(SoundSystemTest, NoAudioDeviceMeansSilenceAndALogLine) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SoundSystem sound;
  LinesLog log;
  EXPECT_FALSE(sound.init(log));
  ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(sound.enabled());
  EXPECT_FALSE(sound.is_open());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("audio"), std::string::npos);
  const std::uint8_t bytes[] = {'O', 'g', 'g', 'S'};
  EXPECT_FALSE(sound.play_loop(bytes, log));
  sound.set_volume(40);
  EXPECT_EQ(sound.volume(), 100);
  sound.shut_down_sound();
}

// ALSA with a card that does not exist: its library's own error lines stay off
// standard error; the saver says once, itself, that it runs silent.
TEST_F(SoundSystemTest, AMissingSoundCardGivesOneLineNotAlsasOwn) {
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("ALSA_CARD", "57", 1);
  ::testing::internal::CaptureStderr();
  SoundSystem sound;
  LinesLog log;
  const bool opened = sound.init(log);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("ALSA_CARD");
  ::unsetenv("SDL_AUDIODRIVER");
  sound.shut_down_sound();
  if (opened) GTEST_SKIP() << "ALSA opened a device for card 57";
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  EXPECT_NE(err.find("runs silent"), std::string::npos) << err;
}

TEST_F(SoundSystemTest, DamagedMusicIsRefusedWithoutPlaying) {
  const std::filesystem::path file = dir_ / "damaged.raw";
  test::DiskAudio driver(file);
  SoundSystem sound;
  LinesLog log;
  ASSERT_TRUE(sound.init(log));
  std::vector<std::uint8_t> damaged = steady_tone(kRate / 10);
  damaged.resize(200);  // the headers cut short
  for (std::size_t i = 40; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
  EXPECT_FALSE(sound.play_loop(damaged, log));
  EXPECT_FALSE(sound.playing());
  EXPECT_FALSE(log.lines.empty());
  const std::uint8_t none[1] = {0};
  EXPECT_FALSE(sound.play_loop(std::span<const std::uint8_t>(none, 0), log));
  sound.shut_down_sound();
}

TEST_F(SoundSystemTest, VolumeIsClampedToPercent) {
  const std::filesystem::path file = dir_ / "volume.raw";
  test::DiskAudio driver(file);
  SoundSystem sound;
  LinesLog log;
  ASSERT_TRUE(sound.init(log));
  for (const auto& [asked, kept] : {std::pair{40, 40}, {0, 0}, {100, 100}, {150, 100}, {-5, 0}}) {
    sound.set_volume(asked);
    EXPECT_EQ(sound.volume(), kept) << asked;
  }
}

}  // namespace
}  // namespace mossvale
