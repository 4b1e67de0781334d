#include "shell/run_mode.h"

#include "shell/wallpaper_switches.h"

#include <limits>

namespace mossvale {
namespace {

int digit_value(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The window number at the first decimal digit from `pos` on (leading digits
// only): hexadecimal after "0x" or "0X" (as xwininfo prints window ids),
// decimal otherwise. None when there is no digit or the number does not fit a
// window id.
WindowHandle read_window_number(std::string_view text, std::size_t pos) {
  while (pos < text.size() && digit_value(text[pos], 10) < 0) ++pos;
  if (pos >= text.size()) return kNoWindow;
  int base = 10;
  if (text[pos] == '0' && pos + 2 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
      digit_value(text[pos + 2], 16) >= 0) {
    base = 16;
    pos += 2;
  }
  constexpr WindowHandle kMax = std::numeric_limits<std::uint32_t>::max();
  WindowHandle value = 0;
  for (int d; pos < text.size() && (d = digit_value(text[pos], base)) >= 0; ++pos) {
    value = value * static_cast<WindowHandle>(base) + static_cast<WindowHandle>(d);
    if (value > kMax) return kNoWindow;
  }
  return value;
}

}  // namespace

CommandLine parse_command_line(std::string_view text) {
  CommandLine result;
  std::size_t pos = 0;
  // Skip the program name: a quoted name as a whole, else up to the first blank.
  if (!text.empty() && text[0] == '"') {
    const std::size_t close = text.find('"', 1);
    pos = close == std::string_view::npos ? text.size() : close + 1;
  } else {
    const std::size_t blank = text.find(' ');
    pos = blank == std::string_view::npos ? text.size() : blank + 1;
  }
  if (read_wallpaper_switches(text.substr(pos), result)) return result;
  const std::size_t sw = text.find_first_of("/-", pos);
  if (sw == std::string_view::npos) return result;  // no switch: settings dialog
  const char letter = sw + 1 < text.size() ? text[sw + 1] : '\0';
  switch (letter) {
    case 'A': case 'a':
      result.mode = RunMode::ChangePassword;
      result.parent = read_window_number(text, sw + 2);
      break;
    case 'C': case 'c':
      result.mode = RunMode::Config;
      result.parent = read_window_number(text, sw + 2);
      break;
    case 'P': case 'p':
      result.mode = RunMode::Preview;
      result.parent = read_window_number(text, sw + 2);
      break;
    case 'T': case 't':
      result.mode = RunMode::Test;
      break;
    default:
      result.mode = RunMode::Saver;
      break;
  }
  return result;
}

}  // namespace mossvale
