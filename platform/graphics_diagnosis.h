#pragma once
// Why this process cannot draw with OpenGL, said in the terms of a Linux
// system: no X display, an X server without GLX, or what the OpenGL driver
// answered. Asked only after start-up found no usable OpenGL, to follow the
// original's start-up message with the real cause.
#include <string>

namespace mossvale {

// One line (no line break), or empty when no cause is found.
std::string describe_graphics_failure();

}  // namespace mossvale
