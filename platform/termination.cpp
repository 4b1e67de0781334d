#include "platform/termination.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <mutex>

namespace mossvale {
namespace {

volatile std::sig_atomic_t g_signal = 0;  // the signal that arrived first, or 0
volatile std::sig_atomic_t g_at_once = 0;  // end in the handler itself

const char* signal_name(int signal);

extern "C" void on_termination_signal(int signal) {
  if (g_signal == 0) g_signal = signal;
  if (g_at_once) {
    // Only async-signal-safe calls here.
    const char* name = signal_name(signal);
    static constexpr char kHead[] = "mossvale: ";
    static constexpr char kTail[] = " received; ending.\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kHead, sizeof kHead - 1);
    n = ::write(STDERR_FILENO, name, std::strlen(name));
    n = ::write(STDERR_FILENO, kTail, sizeof kTail - 1);
    ::_exit(0);
  }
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

void end_at_once_on_termination() {
  g_at_once = 1;
  // A signal that came before this call ends the program now.
  if (g_signal != 0) on_termination_signal(g_signal);
}

void report_termination() {
  static bool reported = false;
  if (reported || g_signal == 0) return;
  reported = true;
  std::fprintf(stderr, "mossvale: %s received; ending.\n", signal_name(g_signal));
}

}  // namespace mossvale
