#pragma once
// The forest model and, for previews and checks, where its named parts lie.
#include <vector>

#include "tools/gen/model.h"

namespace mossvale::gen {

struct ForestLayout {
  std::vector<std::vector<Vec3>> walk_paths, fly_paths, drop_paths;  // world space
  std::vector<Vec3> web_chain;                                        // world space
  Vec3 web_centre;  // world space
  Vec3 web_origin;  // world position of web space's origin (web space is world space moved)
  Bounds bounds;
};

Model build_forest(ForestLayout* layout);

}  // namespace mossvale::gen
