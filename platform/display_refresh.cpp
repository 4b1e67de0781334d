// Kept apart: the SDL window-manager header pulls in Xlib and its macros.
#include "platform/display_refresh.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace mossvale {

// Example: a 148,500,000 Hz pixel clock over 2200 × 1125 total pixels gives 148,500,000 /
// 2,475,000 = 60.0 frames per second.
double refresh_rate_of_mode(unsigned long dot_clock, unsigned h_total, unsigned v_total, bool interlaced,
                            bool double_scan) {
  // Any zero timing would divide by zero or give nothing useful, so it reads as unknown.
  if (dot_clock == 0 || h_total == 0 || v_total == 0) return 0.0;
  double rate = static_cast<double>(dot_clock) / (static_cast<double>(h_total) * static_cast<double>(v_total));
  if (interlaced) rate *= 2.0;
  if (double_scan) rate /= 2.0;
  return rate;
}

namespace {

// Finds the mode by id in the screen's mode list; an id not listed gives 0.
double rate_of_mode_id(const XRRScreenResources& resources, RRMode id) {
  for (int i = 0; i < resources.nmode; ++i) {
    const XRRModeInfo& mode = resources.modes[i];
    if (mode.id != id) continue;
    return refresh_rate_of_mode(mode.dotClock, mode.hTotal, mode.vTotal, (mode.modeFlags & RR_Interlace) != 0,
                                (mode.modeFlags & RR_DoubleScan) != 0);
  }
  return 0.0;
}

}  // namespace

double display_refresh_rate(SDL_Window* window) {
  if (window == nullptr) return 0.0;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0.0;
  Display* display = info.info.x11.display;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // XRRGetScreenResourcesCurrent, used below, needs RandR 1.3 or later, so 1.0 to 1.2 give up
  // here.
  if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
      (major == 1 && minor < 3))
    return 0.0;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  // The centre in root-window coordinates decides which output shows the window.
  const int cx = x + w / 2, cy = y + h / 2;

  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return 0.0;
  double first_lit = 0.0, holding_centre = 0.0;
  // The loop ends as soon as an output holding the centre has a nonzero rate; every CRTC info it
  // gets is freed before the next.
  for (int i = 0; i < resources->ncrtc && holding_centre == 0.0; ++i) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
    if (crtc == nullptr) continue;
    if (crtc->mode != None) {
      const double rate = rate_of_mode_id(*resources, crtc->mode);
      // A lit CRTC whose mode gives 0 leaves first_lit open for a later one.
      if (first_lit == 0.0) first_lit = rate;
      const bool holds = cx >= crtc->x && cy >= crtc->y && cx < crtc->x + static_cast<int>(crtc->width) &&
                         cy < crtc->y + static_cast<int>(crtc->height);
      if (holds) holding_centre = rate;
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  // The resources are freed before returning, whichever rate is chosen.
  return holding_centre > 0.0 ? holding_centre : first_lit;
}

}  // namespace mossvale
