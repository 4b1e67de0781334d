// The saver's entry point: start up in the mode the command line names, run
// it, and end with 0 whatever happened. The resource table (resources/, a
// layer above the shell) is linked whole into the program, so nothing here
// refers to it.
#include "platform/platform.h"
#include "shell/forest_saver.h"
#include "shell/gtk_dialog.h"

int main(int argc, char** argv) {
  std::unique_ptr<mossvale::Platform> platform = mossvale::make_system_platform(argc, argv);
  {
    mossvale::ForestSaver app(*platform, nullptr, mossvale::make_gtk_dialog_toolkit());
    app.start_up();
    app.run();
  }
  return 0;
}
