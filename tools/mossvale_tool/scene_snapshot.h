#pragma once
// `mossvale-tool snapshot --scene --out F.png ...`: the forest scene after S
// seconds of simulated time, drawn off-screen into a PNG.
#include <span>

namespace mossvale::tool {

// args are the arguments of the snapshot command. Returns the exit code.
int run_scene_snapshot(std::span<char*> args);

}  // namespace mossvale::tool
