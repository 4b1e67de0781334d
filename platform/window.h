#pragma once
// Window handles and rectangles shared by the platform layer and the shell.
#include <cstdint>

namespace mossvale {

// A window as the shell knows it. On X11 this is the X window id; 0 means none.
using WindowHandle = std::uint64_t;
constexpr WindowHandle kNoWindow = 0;

// Left, top, right, bottom in pixels (right and bottom exclusive).
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  constexpr bool empty() const { return right <= left || bottom <= top; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace mossvale
