#include "platform/graphics_drivers.h"

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace mossvale {

void keep_graphics_drivers_loaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) -> int {
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        const bool driver = path.find("/dri/") != std::string_view::npos ||
                            path.find("libGLX_mesa") != std::string_view::npos ||
                            path.find("libEGL_mesa") != std::string_view::npos ||
                            path.find("libgallium") != std::string_view::npos ||
                            path.find("libLLVM") != std::string_view::npos;
        if (driver) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace mossvale
