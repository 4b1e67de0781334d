#pragma once
// `mossvale-tool snapshot --model FILE ...`: draws one .X model offscreen to a PNG.
#include <span>

namespace mossvale::tool {

// args are the arguments of the snapshot command (everything after "snapshot").
// Returns the process exit code.
int run_model_snapshot(std::span<char*> args);

}  // namespace mossvale::tool
