#include "shell/run_mode.h"

#include <limits>

namespace mossvale {
namespace {

// The decimal number at the first digit from `pos` on (leading digits only);
// none when there is no digit or the number does not fit a window id.
WindowHandle read_window_number(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] < '0' || text[pos] > '9')) ++pos;
  if (pos >= text.size()) return kNoWindow;
  constexpr WindowHandle kMax = std::numeric_limits<std::uint32_t>::max();
  WindowHandle value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + static_cast<WindowHandle>(text[pos] - '0');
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
