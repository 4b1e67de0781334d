#pragma once
// The run modes the program is started in and the reading of the command line.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace mossvale {

enum class RunMode : std::int32_t {
  Config = 0,          // /c[:window], or no switch: the settings dialog
  Preview = 1,         // /p window: draw inside that window
  Saver = 2,           // /s and every other switch letter: full screen
  Test = 3,            // /t: an ordinary captioned window
  ChangePassword = 4,  // /a window: change the screen-saver password
  Wallpaper = 5,       // --wallpaper, or -window-id / --window-id ID: the desktop's background
};

struct CommandLine {
  RunMode mode = RunMode::Config;
  WindowHandle parent = kNoWindow;  // the window given after /p, /c or /a, or -window-id
  std::string error;                // a long form that could not be read ("" when fine)
};

// Reads the full command line as the platform gives it, program name first
// (quoted when it contains blanks). "-" works like "/", letter case is
// ignored, and the window number is the first run of decimal digits after
// the switch letter. A number too large for a window id gives no window.
// The exact long forms "--wallpaper", "-window-id ID" and "--window-id ID"
// (ID decimal or 0x hexadecimal) anywhere on the line come first and give the
// wallpaper mode; a window id that cannot be read is an error.
CommandLine parse_command_line(std::string_view text);

}  // namespace mossvale
