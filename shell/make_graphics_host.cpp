// The graphics layer the saver runs with.
#include "device/saver_graphics.h"
#include "shell/graphics_host.h"

namespace mossvale {

std::unique_ptr<GraphicsHost> make_graphics_host(Platform& platform) { return make_saver_graphics(platform); }

}  // namespace mossvale
