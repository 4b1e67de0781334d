#include "tools/mossvale_tool/model_snapshot.h"

#include <cstdio>

namespace mossvale::tool {

int run_model_snapshot(std::span<char*> /*args*/) {
  std::fprintf(stderr, "model snapshots not available yet\n");
  return 1;
}

}  // namespace mossvale::tool
