#pragma once
// SIGTERM, SIGINT and SIGHUP while a GTK dialog runs: while a watch lives, such
// a signal no longer ends the process from its handler but reaches the GTK
// main loop (through the handler's pipe), which calls `on_signal` there, so the
// dialog closes as if cancelled and nothing is written.
#include <functional>

namespace mossvale {

class GtkTerminationWatch {
 public:
  explicit GtkTerminationWatch(std::function<void()> on_signal);
  // Removes the watch; a signal that arrives from then on ends the process
  // at once again (and one that arrived meanwhile ends it here).
  ~GtkTerminationWatch();
  GtkTerminationWatch(const GtkTerminationWatch&) = delete;
  GtkTerminationWatch& operator=(const GtkTerminationWatch&) = delete;

 private:
  std::function<void()> on_signal_;
  unsigned source_ = 0;
};

}  // namespace mossvale
