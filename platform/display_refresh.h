#pragma once
// The refresh rate of the display a window is shown on, read from the X
// server's RandR extension.
struct SDL_Window;

namespace mossvale {

// Frames per second of the output whose picture holds the window's centre
// (the first lit output when none does); 0 when it cannot be told (not on
// X11, no RandR, or a mode without timings).
double display_refresh_rate(SDL_Window* window);

// The rate from a mode's timings: pixel clock over the pixels of one whole
// frame, blanking included; twice that for an interlaced mode, half for a
// double-scanned one. 0 when the timings are empty.
double refresh_rate_of_mode(unsigned long dot_clock, unsigned h_total, unsigned v_total, bool interlaced,
                            bool double_scan);

}  // namespace mossvale
