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
  // The forest's bounds as the program finds them, the radius without the
  // reaches and the walk paths: the R the creatures are sized by.
  Bounds bounds;
};

Model build_forest(ForestLayout* layout);

// Frames of the scenery past a 4:3 picture's edges ("tree_reach01" ...): the
// branch and the trunk carried on for wider and taller screens. They are
// bark like every "tree" frame, but the radius the program sizes the
// creatures by leaves them out (and the walk paths, which run on along
// them), so that the creatures keep their sizes.
inline constexpr const char* kReachFramePrefix = "tree_reach";

}  // namespace mossvale::gen
