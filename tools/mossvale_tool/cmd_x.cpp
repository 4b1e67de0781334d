// mossvale-tool x info FILE [--keys] [--vertices]
// Loads a .X file from disk and prints its frame tree, meshes, materials,
// bones, animation sets and bounding sphere.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "models/model.h"
#include "models/model_info.h"
#include "tools/mossvale_tool/command.h"

namespace mossvale::tool {
namespace {

void help(std::FILE* out) {
  std::fputs("usage: mossvale-tool x info FILE [--keys] [--vertices]\n"
             "  the frames, meshes, bones and animations of a .X model (text, binary or compressed)\n"
             "  --keys       also every animation key\n"
             "  --vertices   also every vertex\n",
             out);
}

int usage() {
  help(stderr);
  return 2;
}

int run_x(std::span<char*> args) {
  // The first argument must be "info" and at least one more must follow; anything else prints the
  // usage and exits with 2.
  if (args.size() < 2 || std::strcmp(args[0], "info") != 0) return usage();
  ModelInfoOptions options;
  const char* path = nullptr;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (std::strcmp(args[i], "--keys") == 0) {
      options.keys = true;
    } else if (std::strcmp(args[i], "--vertices") == 0) {
      options.vertices = true;
    } else if (!path && args[i][0] != '-') {
      path = args[i];
    } else {
      return usage();
    }
  }
  if (!path) return usage();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "x info: cannot read %s\n", path);
    return 1;
  }
  // The whole file is read into memory as raw bytes; the binary mode keeps line endings
  // untranslated.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = path;
  // The model is named by the last path component, e.g. "models/tree.x" becomes "tree.x".
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  Model model(name);
  std::string error;
  // A null device and an empty texture source are passed, so the load serves only the printed
  // description.
  const Status status = model.load_from_memory(bytes, nullptr, {}, &error);
  if (failed(status)) {
    std::fprintf(stderr, "x info: %s: load failed (0x%08X): %s\n", path, static_cast<unsigned>(status),
                 error.c_str());
    return 1;
  }
  std::fputs(describe_model(model, options).c_str(), stdout);
  return 0;
}

const CommandRegistration reg{"x", "x info FILE: frames, meshes, bones and animations of a .X model", &run_x, &help};

}  // namespace
}  // namespace mossvale::tool
