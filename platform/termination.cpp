#include "platform/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace mossvale {
namespace {

volatile std::sig_atomic_t g_signal = 0;    // the signal that arrived first, or 0
std::atomic<bool> g_end_at_once{true};      // read by the handler
static_assert(std::atomic<bool>::is_always_lock_free);
int g_pipe[2] = {-1, -1};                   // written by the handler, read by event loops

const char* signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

// Only async-signal-safe calls from here on (write and _exit).
void write_text(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void end_now(int signal) {
  write_text("mossvale: ");
  write_text(signal_name(signal));
  write_text(" received; ending.\n");
  ::_exit(0);
}

extern "C" void on_termination_signal(int signal) {
  if (g_signal == 0) g_signal = signal;
  if (g_end_at_once.load(std::memory_order_relaxed)) end_now(g_signal);
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    ssize_t ignored = ::write(g_pipe[1], &byte, 1);  // non-blocking: a full pipe is readable anyway
    (void)ignored;
  }
}

}  // namespace

void install_termination_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
    action.sa_flags = 0;  // no restart: a blocking wait returns and looks at the flag
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  });
}

bool termination_requested() { return g_signal != 0; }

void report_termination() {
  static bool reported = false;
  if (reported || g_signal == 0) return;
  reported = true;
  std::fprintf(stderr, "mossvale: %s received; ending.\n", signal_name(g_signal));
}

bool set_end_at_once(bool at_once) {
  const bool previous = g_end_at_once.exchange(at_once, std::memory_order_relaxed);
  if (at_once && g_signal != 0) {
    report_termination();
    std::fflush(stderr);
    ::_exit(0);
  }
  return previous;
}

int termination_fd() { return g_pipe[0]; }

}  // namespace mossvale
