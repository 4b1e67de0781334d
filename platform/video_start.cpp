/*
 * Brings up SDL video and turns down an invisible fallback driver unless the SDL_VIDEODRIVER hint
 * names it.
 */
#include "platform/video_start.h"

#include <SDL2/SDL.h>

#include <string_view>

namespace mossvale {
namespace {

bool asked_for(std::string_view driver) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string_view list = asked != nullptr ? asked : "";
  // Splits the hint at commas: for "x11,offscreen" the pieces "x11" and then "offscreen" are
  // compared in turn, and the last piece, having no comma, empties the list.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == driver) return true;
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return false;
}

}  // namespace

bool start_visible_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string_view driver = current != nullptr ? current : "";
  if ((driver == "offscreen" || driver == "dummy") && !asked_for(driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

}  // namespace mossvale
