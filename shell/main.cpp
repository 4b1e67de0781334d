// The saver's entry point: start up in the mode the command line names, run
// it, and end with 0 whatever happened. The resource table (resources/, a
// layer above the shell) is linked whole into the program, so nothing here
// refers to it.
#include <string_view>

#include "platform/platform.h"
#include "platform/termination.h"
#include "shell/forest_saver.h"
#include "shell/gtk_dialog.h"
#include "shell/usage.h"

int main(int argc, char** argv) {
  // First of all: a saver may be told to end while it is still starting.
  mossvale::install_termination_handlers();
  if (mossvale::answer_information_request(argc, argv)) return 0;
  std::unique_ptr<mossvale::Platform> platform = mossvale::make_system_platform(argc, argv);
  {
    mossvale::ForestSaver app(*platform, nullptr, mossvale::make_gtk_dialog_toolkit());
    // --time-to-first-frame after the switch: where the start-up's time goes, on stderr.
    for (int i = 1; i < argc; ++i)
      if (std::string_view(argv[i]) == "--time-to-first-frame") app.startup_times().enable();
    app.start_up();
    app.run();
  }
  return 0;
}
