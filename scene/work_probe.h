#pragma once
// A listener told when each stage of a piece of work has been done (or, for
// draws, handed to the device), for a profiler that times the stages; it
// may wait for the device to finish the draws before it looks at the clock.
// The work goes the same way with or without one.
namespace mossvale {

class WorkProbe {
 public:
  virtual ~WorkProbe() = default;
  // `stage` names the work since the previous mark.
  virtual void mark(const char* stage) = 0;
};

}  // namespace mossvale
