#include "sound/sound_system.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace mossvale {
namespace {

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints its own errors on standard error (eight lines when
// there is no sound card at all) while SDL looks for a device; the saver says
// itself that it runs silent. SDL loads the library by this name as well, so
// the handler set here is the one it uses; the library stays loaded.
void silence_alsa_errors() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set_handler != nullptr && set_handler(&ignore_alsa_error) == 0;
  }();
  (void)done;
}

// One line on standard error: the music stays off for this run.
void say_silent(const std::string& reason) {
  std::fprintf(stderr, "mossvale: no sound device (%s): the saver runs silent.\n", reason.c_str());
}

}  // namespace

SoundSystem::~SoundSystem() { shut_down_sound(); }

bool SoundSystem::init(LogSink& log) {
  if (open_) return true;
  silence_alsa_errors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    enabled_ = false;
    log.line(std::string("No audio device: ") + SDL_GetError());
    say_silent(SDL_GetError());
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    enabled_ = false;
    log.line(std::string("Cannot open the audio device: ") + Mix_GetError());
    say_silent(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  enabled_ = true;
  open_ = true;
  set_volume(volume_);
  return true;
}

void SoundSystem::set_volume(int percent) {
  if (!open_) return;
  volume_ = std::clamp(percent, 0, 100);
  Mix_VolumeMusic((volume_ * MIX_MAX_VOLUME + 50) / 100);
}

bool SoundSystem::play_loop(std::span<const std::uint8_t> ogg, LogSink& log) {
  if (!open_ || ogg.empty()) return false;
  stop();
  SDL_RWops* source = SDL_RWFromConstMem(ogg.data(), static_cast<int>(ogg.size()));
  if (source == nullptr) return false;
  music_ = Mix_LoadMUSType_RW(source, MUS_OGG, 1);
  if (music_ == nullptr) {
    log.line(std::string("Cannot decode the music: ") + Mix_GetError());
    return false;
  }
  // -1: loop for ever; the decoder wraps round to the first sample itself.
  if (Mix_PlayMusic(music_, -1) != 0) {
    log.line(std::string("Cannot play the music: ") + Mix_GetError());
    stop();
    return false;
  }
  return true;
}

void SoundSystem::stop() {
  if (music_ == nullptr) return;
  Mix_HaltMusic();
  Mix_FreeMusic(music_);
  music_ = nullptr;
}

void SoundSystem::shut_down_sound() {
  stop();
  if (!open_) return;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

}  // namespace mossvale
