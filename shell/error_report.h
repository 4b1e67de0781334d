#pragma once
// Start-up errors: a fixed message per code, logged and shown in a box.
#include <string>

#include "device/d3d_types.h"
#include "platform/log_sink.h"
#include "platform/status.h"

namespace mossvale {

class Platform;

// The message for a code, its lines separated by '\n'.
std::string error_message(Status code);

// Logs the message, shows it in a box without owner captioned "Error!" with
// the error icon, and returns the code. A start-up failure of the graphics
// adds the cause after the message as the platform tells it (no X display,
// no OpenGL on it, what the driver said), when it knows one, broken into lines
// as narrow as the message's own.
Status report_error(Status code, LogSink& log, Platform& platform);

}  // namespace mossvale
