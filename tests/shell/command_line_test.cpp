#include <gtest/gtest.h>

#include "shell/run_mode.h"

namespace mossvale {
namespace {

struct CommandLineCase {
  const char* text;
  RunMode mode;
  WindowHandle parent;
  bool error = false;  // the line is refused with a message
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, GivesModeAndParent) {
  const CommandLineCase& c = GetParam();
  const CommandLine parsed = parse_command_line(c.text);
  EXPECT_EQ(parsed.mode, c.mode) << c.text;
  EXPECT_EQ(parsed.parent, c.parent) << c.text;
  EXPECT_EQ(!parsed.error.empty(), c.error) << c.text << ": " << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTable,
    ::testing::Values(
        // No switch at all: the settings dialog with no owner.
        CommandLineCase{"mossvale", RunMode::Config, kNoWindow},
        CommandLineCase{"mossvale ", RunMode::Config, kNoWindow},
        CommandLineCase{"", RunMode::Config, kNoWindow},
        CommandLineCase{"\"/usr/bin/mossvale\"", RunMode::Config, kNoWindow},
        // /c with and without a window, in every spelling.
        CommandLineCase{"mossvale /c", RunMode::Config, kNoWindow},
        CommandLineCase{"mossvale /c:1234", RunMode::Config, 1234},
        CommandLineCase{"mossvale -c 1234", RunMode::Config, 1234},
        CommandLineCase{"mossvale /C1234", RunMode::Config, 1234},
        // Full screen: /s in any case, "-" like "/", and every unknown letter.
        CommandLineCase{"mossvale /S", RunMode::Saver, kNoWindow},
        CommandLineCase{"mossvale /s", RunMode::Saver, kNoWindow},
        CommandLineCase{"mossvale -s", RunMode::Saver, kNoWindow},
        CommandLineCase{"mossvale /x", RunMode::Saver, kNoWindow},
        CommandLineCase{"mossvale -root", RunMode::Saver, kNoWindow},
        // XScreenSaver's switch, after the program's path as the platform quotes it.
        CommandLineCase{"\"/usr/libexec/xscreensaver/mossvale\" --root", RunMode::Saver, kNoWindow},
        CommandLineCase{"mossvale /", RunMode::Saver, kNoWindow},
        CommandLineCase{"mossvale /t", RunMode::Test, kNoWindow},
        CommandLineCase{"mossvale -T", RunMode::Test, kNoWindow},
        // A quoted program path with blanks (and a "-" inside) is skipped whole.
        CommandLineCase{"\"C:\\Program Files\\Quill-fen\\mossvale.scr\" /p 1234", RunMode::Preview, 1234},
        CommandLineCase{"\"/opt/my saver/mossvale\" /s", RunMode::Saver, kNoWindow},
        // An unquoted program name ends at the first blank.
        CommandLineCase{"/usr/bin/mossvale /t", RunMode::Test, kNoWindow},
        // Window numbers: leading digits only, the first digits after the letter.
        CommandLineCase{"mossvale /p 1234abc", RunMode::Preview, 1234},
        CommandLineCase{"mossvale /P:77", RunMode::Preview, 77},
        CommandLineCase{"mossvale /p", RunMode::Preview, kNoWindow},
        CommandLineCase{"mossvale /p window", RunMode::Preview, kNoWindow},
        CommandLineCase{"mossvale /a 4321", RunMode::ChangePassword, 4321},
        CommandLineCase{"mossvale -A", RunMode::ChangePassword, kNoWindow},
        // Hexadecimal ids as xwininfo prints them, in any letter case.
        CommandLineCase{"mossvale /p 0x1a00003", RunMode::Preview, 0x1a00003},
        CommandLineCase{"mossvale /P 0X1E0000F", RunMode::Preview, 0x1e0000f},
        CommandLineCase{"mossvale /c:0x2c00004", RunMode::Config, 0x2c00004},
        CommandLineCase{"mossvale -a 0xbeef", RunMode::ChangePassword, 0xbeef},
        CommandLineCase{"mossvale /p 0xffffffff", RunMode::Preview, 0xffffffffu},
        CommandLineCase{"mossvale /p 0x100000000", RunMode::Preview, kNoWindow},
        // "0x" without a hexadecimal digit is the decimal 0 it starts with.
        CommandLineCase{"mossvale /p 0xg", RunMode::Preview, 0},
        CommandLineCase{"mossvale /p 0", RunMode::Preview, 0},
        CommandLineCase{"mossvale /p 010", RunMode::Preview, 10},
        // A number no window id can have gives no window rather than a wrapped one.
        CommandLineCase{"mossvale /p 99999999999999999999999", RunMode::Preview, kNoWindow},
        CommandLineCase{"mossvale /p 4294967295", RunMode::Preview, 4294967295u},
        CommandLineCase{"mossvale /p 4294967296", RunMode::Preview, kNoWindow},
        // Only the first switch counts.
        CommandLineCase{"mossvale /t /s", RunMode::Test, kNoWindow},
        // An unterminated quote swallows the whole line.
        CommandLineCase{"\"mossvale /s", RunMode::Config, kNoWindow},
        // The wallpaper's exact long forms, anywhere on the line; window ids
        // in decimal or hexadecimal, as hosts of XScreenSaver modules pass them
        // (after -root).
        CommandLineCase{"mossvale --wallpaper", RunMode::Wallpaper, kNoWindow},
        CommandLineCase{"\"/usr/bin/mossvale\" --window-id 12345", RunMode::Wallpaper, 12345},
        CommandLineCase{"mossvale -window-id 0x1a00003", RunMode::Wallpaper, 0x1a00003},
        CommandLineCase{"mossvale -root -window-id 0X2C0000F", RunMode::Wallpaper, 0x2c0000f},
        CommandLineCase{"mossvale --window-id  4294967295 --wallpaper", RunMode::Wallpaper, 4294967295u},
        // A window id that is missing or not one is refused, not guessed at.
        CommandLineCase{"mossvale -window-id", RunMode::Wallpaper, kNoWindow, true},
        CommandLineCase{"mossvale --window-id 12ab", RunMode::Wallpaper, kNoWindow, true},
        CommandLineCase{"mossvale --window-id 0", RunMode::Wallpaper, kNoWindow, true},
        CommandLineCase{"mossvale --window-id 0x", RunMode::Wallpaper, kNoWindow, true},
        CommandLineCase{"mossvale --window-id 0x100000000", RunMode::Wallpaper, kNoWindow, true},
        CommandLineCase{"mossvale --window-id -5", RunMode::Wallpaper, kNoWindow, true},
        // Near misses keep the classic meaning of their first letter.
        CommandLineCase{"mossvale -wallpaper", RunMode::Saver, kNoWindow},
        CommandLineCase{"mossvale --windowid 5", RunMode::Saver, kNoWindow},
        CommandLineCase{"mossvale -root --window-id-x 5", RunMode::Saver, kNoWindow}));

}  // namespace
}  // namespace mossvale
