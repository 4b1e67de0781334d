#pragma once

namespace mossvale {

// Marks the OpenGL vendor and driver libraries that are loaded now as never to
// be unloaded. At exit the GL dispatch library closes its vendor libraries; an
// unloaded driver leaves its process-lifetime allocations (and threads) without
// names, which the leak checker of test builds cannot tell from real leaks.
void keep_graphics_drivers_loaded();

}  // namespace mossvale
