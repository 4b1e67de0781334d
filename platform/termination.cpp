/*
 * Signal handlers for SIGTERM, SIGINT and SIGHUP that only record which signal came first; the
 * program polls termination_requested() and calls report_termination() during its normal shutdown.
 */
#include "platform/termination.h"

#include <csignal>
#include <cstdio>
#include <mutex>

namespace mossvale {
namespace {

volatile std::sig_atomic_t g_signal = 0;  // the signal that arrived first, or 0

extern "C" void on_termination_signal(int signal) {
  // Later signals leave the first one in place, so the report names the signal that started the
  // shutdown.
  if (g_signal == 0) g_signal = signal;
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace

void install_termination_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocking wait returns and looks at the flag
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  });
}

bool termination_requested() { return g_signal != 0; }

void report_termination() {
  static bool reported = false;
  // Does nothing before any signal arrives, and prints at most one line however often it is
  // called.
  if (reported || g_signal == 0) return;
  reported = true;
  std::fprintf(stderr, "mossvale: %s received; ending.\n", signal_name(g_signal));
}

}  // namespace mossvale
