/*
 * Turns a start-up status into the text the user sees. error_message maps each listed code to
 * fixed, pre-broken lines and falls back to a generic text. report_error appends the platform's
 * cause for the two enumeration failures, wraps it with wrap_lines, then logs the whole text and
 * shows it in a box.
 */
#include "shell/error_report.h"

#include "platform/platform.h"
#include "shell/graphics_host.h"

namespace mossvale {
namespace {

// Breaks text at blanks into lines of at most `width` characters (a longer
// word keeps a line of its own), as narrow as the messages above, so that
// the box stays narrower than any screen.
std::string wrap_lines(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t line_start = 0;
  // Each pass takes the text up to the next blank as one word. With width 10, "aa bbb cccc dd"
  // first builds "aa bbb" (6). Adding cccc would make 6 + 1 + 4 = 11, so a break comes first, and
  // the result is "aa bbb\ncccc dd".
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    // The out.size() > line_start test keeps a blank or break from coming before a line's first
    // word. A word longer than width therefore still lands whole on its own line.
    if (out.size() > line_start && out.size() - line_start + 1 + word.size() > width) {
      out += '\n';
      line_start = out.size();
    } else if (out.size() > line_start) {
      out += ' ';
    }
    out += word;
    // npos means the last word was just taken. Two blanks in a row yield an empty word, which
    // leaves an extra blank in the output.
    text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
  }
  return out;
}

// The widest fixed line of the messages below is 44 characters.
constexpr std::size_t kCauseWidth = 46;

}  // namespace

std::string error_message(Status code) {
  switch (static_cast<std::uint32_t>(code)) {
    case 0x82000001u:
      return "Could not initialize Direct3D. You may\n"
             "want to check that the latest version of\n"
             "DirectX is correctly installed on your\n"
             "system.";
    case 0x82000003u:
      return "Could not find any compatible Direct3D\n"
             "devices.";
    case 0x82000004u:
      return "This program cannot run in a desktop\n"
             "window with the current display settings.\n"
             "Please change your desktop settings to a\n"
             "16- or 32-bit display mode and re-run this\n"
             "program.";
    case 0x82000005u:
      return "No hardware-accelerated Direct3D devices\n"
             "were found.";
    case 0x82000006u:
      return "This program requires functionality that is\n"
             "not available on your Direct3D hardware\n"
             "accelerator.";
    case 0x82000007u:
      return "Your Direct3D hardware accelerator cannot\n"
             "render into a window.";
    case 0x82000008u:
      return "Your Direct3D hardware accelerator cannot\n"
             "render into a window with the current\n"
             "desktop display settings.";
    case 0x82000009u:
      return "This program requires functionality that is\n"
             "not available on your Direct3D hardware\n"
             "accelerator with the current desktop display\n"
             "settings.";
    case 0x8200000Au:
      return "A D3D object has a non-zero reference\n"
             "count (meaning things were not properly\n"
             "cleaned up.";
    case 0x8200000Bu:
      return "Could not load required media.";
    case 0x8200000Cu:
      return "Could not reset the Direct3D device.";
    case 0x8007000Eu:
      return "Not enough memory.";
    case 0x8876017Cu:
      return "Not enough video memory.";
    default:
      return "Generic application error.";
  }
}

Status report_error(Status code, LogSink& log, Platform& platform) {
  std::string message = error_message(code);
  // Only these two codes get a cause appended, and an empty cause adds nothing, not even the line
  // break.
  if (code == kErrorNoDirect3D || code == kErrorNoCompatibleDevices) {
    if (const std::string cause = platform.graphics_failure_cause(); !cause.empty()) {
      message += "\n" + wrap_lines(cause, kCauseWidth);
    }
  }
  log.line(message);
  platform.message_box(kNoWindow, message, "Error!", MessageBoxIcon::Error);
  return code;
}

}  // namespace mossvale
