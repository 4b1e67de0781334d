#pragma once
// The long forms that start the saver as the desktop's background: reading
// them from the arguments of the command line.
#include <string_view>

#include "shell/run_mode.h"

namespace mossvale {

// Looks through the blank-separated arguments (the program name already
// skipped) for "--wallpaper", "-window-id ID" or "--window-id ID". When one is
// there, sets the wallpaper mode in `result` (with the window id as parent, or
// an error text when the id is missing or not a window id: decimal or
// 0x-prefixed hexadecimal, 1 ... 0xFFFFFFFF) and returns true. Any other
// argument is left to the classic switches.
bool read_wallpaper_switches(std::string_view arguments, CommandLine& result);

}  // namespace mossvale
