// mossvale-grow-states MEDIA_DIR: writes "cobweb_quarter.dat" and
// "cobweb_half.dat" into MEDIA_DIR/assets481 from a web grown in the headless
// scene out of the models and pictures already there.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/grow_states/grow_states.h"

// Exit code 2 means wrong usage, 1 a failed growth or write, 0 success.
int main(int argc, char** argv) {
  using namespace mossvale;
  if (argc != 2) {
    std::fprintf(stderr, "usage: mossvale-grow-states MEDIA_DIR\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/assets481";
  const auto start = std::chrono::steady_clock::now();
  const grow::GrowResult result = grow::grow_states(grow::folder_asset_source(folder), {0.25, 0.5});
  if (!result.ok) {
    std::fprintf(stderr, "mossvale-grow-states: %s\n", result.error.c_str());
    return 1;
  }
  // The names line up by index with the fractions {0.25, 0.5} passed above, since states come back
  // in the order asked; both lists must change together.
  const char* const names[] = {"cobweb_quarter.dat", "cobweb_half.dat"};
  for (std::size_t i = 0; i < result.states.size(); ++i) {
    const grow::GrownState& s = result.states[i];
    std::ofstream out(folder + "/" + names[i], std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.file.data()), static_cast<std::streamsize>(s.file.size()));
    if (!out) {
      std::fprintf(stderr, "mossvale-grow-states: cannot write %s\n", names[i]);
      return 1;
    }
    std::printf("%s: %zu of %zu threads at %.2f s, %zu bytes\n", names[i], s.threads, result.total_threads,
                static_cast<double>(s.seconds), s.file.size());
  }
  // Wall-clock time for the whole run, asset loading included, printed next to the simulated time
  // at which the web was finished.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("web woven at %.2f s of scene time; grown in %.0f ms\n", static_cast<double>(result.woven_seconds), ms);
  return 0;
}
