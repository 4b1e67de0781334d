#include "shell/gtk_termination_watch.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "platform/termination.h"

namespace mossvale {

GtkTerminationWatch::GtkTerminationWatch(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
  const int fd = termination_fd();
  if (fd < 0) return;  // no handlers installed: the signals keep their default action
  source_ = g_unix_fd_add(
      fd, G_IO_IN,
      [](int, GIOCondition, gpointer self) -> gboolean {
        auto* watch = static_cast<GtkTerminationWatch*>(self);
        report_termination();
        watch->source_ = 0;
        // A box running its own loop over the dialog (the About box) ends first.
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr; w = w->next) {
          if (GTK_IS_DIALOG(w->data)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
        }
        g_list_free(windows);
        watch->on_signal_();
        return G_SOURCE_REMOVE;
      },
      this);
  set_end_at_once(false);
  // A signal that came before the watch: the pipe holds its byte, and the
  // source fires on the first turn of the loop.
}

GtkTerminationWatch::~GtkTerminationWatch() {
  if (source_ != 0) g_source_remove(source_);
  if (termination_fd() >= 0) set_end_at_once(true);
}

}  // namespace mossvale
