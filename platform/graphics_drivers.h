#pragma once

#include <string_view>

namespace mossvale {

// Marks the OpenGL vendor and driver libraries that are loaded now as never to
// be unloaded. At exit the GL dispatch library closes its vendor libraries; an
// unloaded driver leaves its process-lifetime allocations (and threads) without
// names, which the leak checker of test builds cannot tell from real leaks.
void keep_graphics_drivers_loaded();

// Mesa's software OpenGL (llvmpipe) starts one drawing thread per processor,
// and this program's own thread, which prepares every draw, shares the
// processors with them: while it works, a drawing thread waits for a
// processor, and while it waits for the drawing, the drawing threads cannot
// use the processor it leaves. With one drawing thread more than there are
// processors, the drawing threads keep every processor busy through both.
// On a 2-processor machine the whole scene's frame is about 5 % faster,
// while a frame of one full-screen pass is not changed.
//
// Sets LP_NUM_THREADS to the number of processors plus one, unless it is set
// already (the user's choice stands) or the machine has 16 processors or
// more (where one thread more makes no difference). Must run before the
// first OpenGL window or context is made: the driver reads it once, when it
// starts. Other drivers do not read it. Returns the value now in effect, or
// 0 when the variable is not set.
int spare_software_drawing_thread();

// Whether an OpenGL renderer (its GL_RENDERER string) draws on the
// processors rather than on a graphics card: Mesa's llvmpipe and softpipe,
// and its older "Software Rasterizer".
bool is_software_renderer(std::string_view gl_renderer);

}  // namespace mossvale
