#pragma once
// The frame rate and processor time of another OpenGL program running on
// Mesa (an XScreenSaver module, say), read from outside: Mesa's heads-up
// display writes the frames per second to a file every half second
// (GALLIUM_HUD=fps with GALLIUM_HUD_DUMP_DIR) and /proc gives the processor
// time of all the program's threads.
#include <string>
#include <vector>

namespace mossvale::tool {

struct ProgramRate {
  bool measured = false;
  std::string error;       // why not, when not measured
  double frames_per_second = 0.0;
  double processor_ms = 0.0;  // processor time of all its threads per frame
  int samples = 0;            // readings of the frame rate averaged
};

// Runs `program` with `arguments`, lets it start for `warm_up` seconds,
// measures it for `seconds`, then ends it.
ProgramRate measure_gl_program(const std::string& program, const std::vector<std::string>& arguments, double warm_up,
                               double seconds);

// The frames per second in the lines of a heads-up-display dump, one
// reading a line; the lines from `first` on are averaged. Lines that are
// not numbers are skipped. Sets *count to the readings used.
double mean_dumped_rate(const std::string& text, int first, int* count);

// Processor seconds (user and system, all threads) of a process from its
// /proc/<pid>/stat line; negative when the line cannot be read.
double processor_seconds_of_stat(const std::string& stat_line, long ticks_per_second);

}  // namespace mossvale::tool
