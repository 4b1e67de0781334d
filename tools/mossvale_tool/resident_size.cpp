/*
 * Reads this process's resident size from /proc/self/statm, takes its second field as a page count
 * and converts it to megabytes with the system page size.
 */
#include "tools/mossvale_tool/resident_size.h"

#include <unistd.h>

#include <cstdio>

namespace mossvale::tool {

long statm_resident_pages(const char* text) {
  long size = 0, resident = 0;
  if (text == nullptr || std::sscanf(text, "%ld %ld", &size, &resident) != 2 || resident < 0) return -1;
  return resident;
}

double resident_megabytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1.0;
  char text[256] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // fread reads at most 255 bytes, so n never passes the last index and the terminator always
  // fits.
  text[n] = '\0';
  const long pages = statm_resident_pages(text);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages < 0 || page_size <= 0) return -1.0;
  return static_cast<double>(pages) * static_cast<double>(page_size) / (1024.0 * 1024.0);
}

}  // namespace mossvale::tool
