/*
 * Three helpers for OpenGL drivers: one pins the driver libraries already loaded, one sets Mesa's
 * software drawing thread count before any context exists, and one tells a software renderer by
 * its GL_RENDERER name.
 */
#include "platform/graphics_drivers.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace mossvale {

void keep_graphics_drivers_loaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) -> int {
        // The main program's entry may have a null or empty name, which matches nothing.
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        const bool driver = path.find("/dri/") != std::string_view::npos ||
                            path.find("libGLX_mesa") != std::string_view::npos ||
                            path.find("libEGL_mesa") != std::string_view::npos ||
                            path.find("libgallium") != std::string_view::npos ||
                            path.find("libLLVM") != std::string_view::npos;
        // RTLD_NOLOAD only takes a reference to a library already loaded, and RTLD_NODELETE keeps
        // it mapped; the handle is never closed, so that reference is kept too.
        if (driver) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

int spare_software_drawing_thread() {
  constexpr const char* kName = "LP_NUM_THREADS";
  // A value already set is returned as atoi reads it, so non-numeric text yields 0.
  if (const char* set = std::getenv(kName)) return std::atoi(set);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  if (processors < 1 || processors >= 16) return 0;
  const int threads = static_cast<int>(processors) + 1;
  // With 2 processors this sets "3"; overwrite 0 leaves a value set meanwhile untouched.
  setenv(kName, std::to_string(threads).c_str(), 0);
  return threads;
}

bool is_software_renderer(std::string_view gl_renderer) {
  std::string lower(gl_renderer);
  // Matching is on a lower-cased copy, so "LLVMpipe" still matches "llvmpipe".
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view name : {"llvmpipe", "softpipe", "software rasterizer"}) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace mossvale
