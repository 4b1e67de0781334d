/*
 * Scans a blank-separated argument string for the wallpaper long forms, sets the Wallpaper run
 * mode and takes a parent window id. next_word advances a shared position, so the word after
 * -window-id is consumed as its id and is never examined as a switch. window_id accepts only the
 * whole word as a number. Only the first error text is kept, and any error clears the parent.
 */
#include "shell/wallpaper_switches.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mossvale {
namespace {

// The next blank-separated word from `pos` on ("" at the end), `pos` moved past it.
std::string_view next_word(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  const std::size_t start = pos;
  while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
  // At the end of the text this is empty, which ends the caller's loop; quotes are not understood.
  return text.substr(start, pos - start);
}

// A whole word as a window id: decimal, or hexadecimal after 0x / 0X.
std::optional<WindowHandle> window_id(std::string_view word) {
  int base = 10;
  // The test is size > 2, so a bare "0x" stays decimal and is rejected at the 'x'.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : word) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so the value never nears 64 bits: 0x100000000 fails at its ninth
    // digit.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  // Zero names no window, so "0" and "0x0" fail as well.
  if (value == 0) return std::nullopt;
  return static_cast<WindowHandle>(value);
}

}  // namespace

bool read_wallpaper_switches(std::string_view arguments, CommandLine& result) {
  bool found = false;
  std::size_t pos = 0;
  for (std::string_view word = next_word(arguments, pos); !word.empty(); word = next_word(arguments, pos)) {
    if (word == "--wallpaper") {
      found = true;
    } else if (word == "-window-id" || word == "--window-id") {
      found = true;
      const std::string_view id = next_word(arguments, pos);
      if (const std::optional<WindowHandle> window = window_id(id)) {
        // With several -window-id switches, the last valid id wins.
        result.parent = *window;
      } else if (result.error.empty()) {
        result.error = id.empty() ? std::string(word) + " needs a window id"
                                  : std::string(word) + ": '" + std::string(id) +
                                        "' is not a window id (decimal, or hexadecimal after 0x)";
      }
    }
  }
  if (found) result.mode = RunMode::Wallpaper;
  // An error anywhere discards even a valid id; the mode then stays Wallpaper with no parent.
  if (!result.error.empty()) result.parent = kNoWindow;
  return found;
}

}  // namespace mossvale
