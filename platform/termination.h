#pragma once
// Ending at the system's request. SIGTERM (how screen-saver daemons end their
// modules), SIGINT and SIGHUP raise a flag here; the message queue turns it
// into a quit message, so a running saver still ends through its normal
// shut-down and with exit code 0.
//
// Until the program has something to put back (the frame loop with its music,
// or a dialog that may write the settings), a signal ends the process at
// once, from the handler, with exit code 0: start-up and loading look at no
// message queue and may take seconds, and nothing they hold outlives the
// process (the X server drops the windows, the settings are only read).
namespace mossvale {

// Installs the handlers of the three signals (once per process); the process
// starts in the end-at-once state.
void install_termination_handlers();
// True once one of them has arrived.
bool termination_requested();
// Says on standard error which signal ends the program (the first time only).
void report_termination();

// Whether a signal ends the process at once (true) or only raises the flag;
// returns the previous setting. Switching it on after a signal has arrived
// ends the process there.
bool set_end_at_once(bool at_once);

// A file descriptor that becomes readable once a termination signal has
// arrived (a pipe the handler writes to), for event loops that wait on file
// descriptors; -1 before the handlers are installed.
int termination_fd();

}  // namespace mossvale
