#pragma once
// Paths from named frames of the forest model: the insects' walk paths
// ("path%02d") and flight paths ("fly_path%02d"), and the drop paths
// ("drops_path%02d") that join the web as fixed threads.
#include <vector>

#include "cobweb/cobweb.h"
#include "models/frame_path.h"
#include "models/model.h"

namespace mossvale {

// Reads the paths of the frames named by `format` (a printf format with one
// integer) for 0, 1, ... up to the first missing name (at most 100). Paths
// with fewer than two points are dropped: the creatures divide by the length.
void read_named_paths(const Model& model, const char* format, std::vector<FramePath>& paths);

// Recomputes the model's frame matrices, fills both lists and gives the walk
// paths the normals of the nearest tree vertex. Returns the number of walk paths.
int build_paths(Model& forest, std::vector<FramePath>& walk_paths, std::vector<FramePath>& fly_paths);

// Turns the drop paths into fixed web nodes joined by drop-path links, in web
// space; path ends closer than 0.001 share one node. Nothing happens without
// the web's placing matrix. Returns the number of links added.
int attach_drop_paths(const Model& forest, Cobweb& web);

}  // namespace mossvale
