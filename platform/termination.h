#pragma once
// Ending at the system's request. SIGTERM (how screen-saver daemons end their
// modules), SIGINT and SIGHUP only raise a flag here; the message queue turns
// it into a quit message, so the program still ends through its normal
// shut-down and with exit code 0.
namespace mossvale {

// Installs the handlers of the three signals (once per process).
void install_termination_handlers();
// True once one of them has arrived.
bool termination_requested();
// Says on standard error which signal ends the program (the first time only).
void report_termination();

}  // namespace mossvale
