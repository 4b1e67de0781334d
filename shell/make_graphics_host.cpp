// The graphics layer the saver runs with.
#include "shell/graphics_host.h"

namespace mossvale {

std::unique_ptr<GraphicsHost> make_graphics_host(Platform&) {
  return std::make_unique<NullGraphicsHost>();
}

}  // namespace mossvale
