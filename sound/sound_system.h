#pragma once
// The saver's music: one Ogg Vorbis piece decoded from memory and looped
// without a gap for as long as the saver runs.
//
// The volume is the saver's own output level (the mixer's music volume), never
// the user's system mixer: nothing outside this process changes, so there is
// nothing to put back at the end and nothing left wrong if the program dies.
//
// Without an audio device, or with one that fails to open, there is no music:
// the failure goes to the log and every later call does nothing.
#include <cstdint>
#include <span>

#include "platform/log_sink.h"

struct _Mix_Music;

namespace mossvale {

class SoundSystem {
 public:
  SoundSystem() = default;
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  // Opens the audio device (44100 Hz stereo). False, with a log line, when
  // there is none or it cannot be opened; the system is then disabled.
  bool init(LogSink& log);
  // The output volume in percent, 0 ... 100 (larger values count as 100).
  // Does nothing while the system is not open.
  void set_volume(int percent);
  // Decodes `ogg` and plays it from the start, looping. The bytes must stay
  // valid until stop() (they are read while playing). False when the system
  // is not open or the data cannot be played.
  bool play_loop(std::span<const std::uint8_t> ogg, LogSink& log);
  // Stops and frees the piece.
  void stop();
  // Stops the music and closes the audio device.
  void shut_down_sound();

  bool enabled() const { return enabled_; }
  bool is_open() const { return open_; }
  bool playing() const { return music_ != nullptr; }
  int volume() const { return volume_; }

 private:
  bool enabled_ = true;  // false once opening the device failed
  bool open_ = false;
  int volume_ = 100;
  _Mix_Music* music_ = nullptr;
};

}  // namespace mossvale
