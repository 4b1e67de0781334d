/*
 * Prints the command's help and version texts, and answers --help and --version when either is the
 * first argument. argv[1] is compared exactly and with case, so "--HELP" or "/?" fall through to
 * the run-mode switches. Anything after the first argument is ignored here.
 */
#include "shell/usage.h"

#include <cstring>

#include "build_config.h"

namespace mossvale {

void print_usage(std::FILE* out) {
  // One fixed text written with fputs, so no characters in it are read as format directives. The
  // switch list only describes the switches; parsing never consults it.
  std::fputs(
      "usage: mossvale [SWITCH]\n"
      "Mossvale 3D, an animated forest screen saver by QUILLFEN Studio.\n"
      "\n"
      "  /s          run full screen on every display until a key, a click or\n"
      "              (when enabled) mouse movement; any other letter means /s too\n"
      "  /t          run in an ordinary window; closing it ends it\n"
      "  /p ID       draw a small preview inside the X window ID\n"
      "  /c, none    the settings dialog (OK stores, Cancel stores nothing)\n"
      "  /a ID       change the screen-saver password (does nothing on Linux)\n"
      "  --root      as /s; with XSCREENSAVER_WINDOW set, draw into that window\n"
      "              (how XScreenSaver runs it)\n"
      "  --wallpaper draw the forest as the desktop's background; input never\n"
      "              ends it, SIGTERM does\n"
      "  --window-id ID, -window-id ID\n"
      "              draw the wallpaper into the X window ID (decimal or 0x hex)\n"
      "  --help      print this text\n"
      "  --version   print the version\n"
      "\n"
      "\"-\" works like \"/\" and letter case does not matter. SIGTERM, SIGINT and\n"
      "SIGHUP end every mode. Settings: $XDG_CONFIG_HOME/mossvale3d/registry.reg.\n"
      "The exit code is always 0.\n",
      out);
}

// MOSSVALE_VERSION must be a string literal, because it is joined to the text at compile time.
void print_version(std::FILE* out) { std::fputs("mossvale (Mossvale 3D) " MOSSVALE_VERSION "\n", out); }

bool answer_information_request(int argc, char** argv) {
  // With no arguments, or a null argv[1], nothing is answered and the caller goes on to the run
  // modes.
  if (argc < 2 || argv[1] == nullptr) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    print_usage(stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    print_version(stdout);
    return true;
  }
  return false;
}

}  // namespace mossvale
