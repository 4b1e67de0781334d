/*
 * Measures another program's frame rate and processor time per frame from outside, by reading
 * Mesa's heads-up-display dump and the process's /proc stat line. measure_gl_program forks the
 * program with the dump pointed into a new temporary folder and waits out the warm-up. It then
 * notes the dump's line count and the processor seconds, sleeps for the measuring span, and reads
 * both again. mean_dumped_rate averages only the readings written after the warm-up, and
 * processor_seconds_of_stat turns the stat line's tick counters into seconds. The folder is
 * removed on every return once it exists, and a child still running at the end is stopped with
 * end_process.
 */
#include "tools/mossvale_tool/gl_program_rate.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace mossvale::tool {

double mean_dumped_rate(const std::string& text, int first, int* count) {
  std::istringstream lines(text);
  std::string line;
  double sum = 0.0;
  int used = 0, index = 0;
  while (std::getline(lines, line)) {
    char* end = nullptr;
    const double value = std::strtod(line.c_str(), &end);
    // Lines where strtod parses nothing are skipped before index counts them, so `first` counts
    // numeric lines only: with "30\nx\n60\n90" and first 1, the result is (60 + 90) / 2 = 75 from
    // 2 readings.
    if (end == line.c_str()) continue;
    if (index++ < first) continue;
    sum += value;
    ++used;
  }
  if (count) *count = used;
  // With no usable reading, the count is set to 0 and the rate returned is 0.
  return used > 0 ? sum / used : 0.0;
}

double processor_seconds_of_stat(const std::string& stat_line, long ticks_per_second) {
  // The command name in brackets may hold spaces: fields are counted after
  // its closing bracket, where field 3 (the state) starts.
  const std::size_t close = stat_line.rfind(')');
  // The last ')' is used, because a command name may itself hold brackets; a line without one, or
  // a non-positive tick rate, gives -1.
  if (close == std::string::npos || ticks_per_second <= 0) return -1.0;
  std::istringstream fields(stat_line.substr(close + 1));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Field 14 is the user time and field 15 the system time, both in clock ticks; for example, 250
  // and 50 at 100 ticks a second give 3.0 seconds.
  for (int n = 3; n <= 15; ++n) {
    // A line that ends before field 15, such as the empty text of an unreadable file, gives -1.
    if (!(fields >> field)) return -1.0;
    if (n == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (n == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(ticks_per_second);
}

namespace {

// A file that cannot be opened yields an empty string, which the callers take as no readings or no
// stat line.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double processor_seconds_of(pid_t pid) {
  const std::string line = read_text("/proc/" + std::to_string(pid) + "/stat");
  return processor_seconds_of_stat(line, sysconf(_SC_CLK_TCK));
}

// Counts newline characters, so a dump that does not exist yet counts as 0 lines.
int line_count(const std::filesystem::path& path) {
  int count = 0;
  for (char c : read_text(path)) count += c == '\n';
  return count;
}

// Asks the process to end, and makes it end when it has not after two seconds.
void end_process(pid_t pid) {
  kill(pid, SIGTERM);
  // 200 polls 10 ms apart make the two-second grace; any non-zero waitpid result, whether reaped
  // or an error, stops the polling.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  // The blocking wait reaps the killed child, so no zombie is left.
  waitpid(pid, nullptr, 0);
}

}  // namespace

ProgramRate measure_gl_program(const std::string& program, const std::vector<std::string>& arguments, double warm_up,
                               double seconds) {
  ProgramRate rate;
  // mkdtemp writes the folder's name over the X's in this array, so `pattern` names the folder
  // afterwards.
  char pattern[] = "/tmp/mossvale-hud-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    rate.error = "no folder for the frame-rate readings";
    return rate;
  }
  const std::filesystem::path folder(pattern);
  const std::filesystem::path dump = folder / "fps";
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into `strings`, which must outlive execv; execv does not search PATH, so `program`
  // must be a path.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    rate.error = "cannot start a process";
    std::filesystem::remove_all(folder);
    return rate;
  }
  // In the child only: the environment asks Mesa for the fps dump into the folder, and output is
  // silenced.
  if (pid == 0) {
    setenv("GALLIUM_HUD", "fps", 1);
    setenv("GALLIUM_HUD_DUMP_DIR", folder.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails; the parent then finds the child gone after the warm-up.
    _exit(127);
  }
  using Clock = std::chrono::steady_clock;
  // waitpid with WNOHANG returns 0 while the child is still running; once reaped, the child counts
  // as not alive.
  auto alive = [&] { return waitpid(pid, nullptr, WNOHANG) == 0; };
  std::this_thread::sleep_for(std::chrono::duration<double>(warm_up));
  if (!alive()) {
    rate.error = "ended before it was measured (not found, or no display)";
    std::filesystem::remove_all(folder);
    return rate;
  }
  const double processor_start = processor_seconds_of(pid);
  // Lines already in the dump are warm-up readings, which mean_dumped_rate is told to skip.
  const int first = line_count(dump);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double processor = processor_seconds_of(pid) - processor_start;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string readings = read_text(dump);
  // Checked after the readings are taken, so a program that died during the span is reported
  // instead of being averaged.
  const bool ran_through = alive();
  if (ran_through) end_process(pid);
  std::filesystem::remove_all(folder);
  if (!ran_through) {
    rate.error = "ended while it was measured";
    return rate;
  }
  rate.frames_per_second = mean_dumped_rate(readings, first, &rate.samples);
  if (rate.samples == 0 || rate.frames_per_second <= 0.0) {
    rate.error = "no frame-rate readings (is the OpenGL driver Mesa's Gallium?)";
    return rate;
  }
  // Processor milliseconds per frame are processor seconds over frames drawn (rate × elapsed): 0.5
  // s over 2 s at 60 fps gives 500 / 120 ≈ 4.17 ms. A negative difference gives 0.
  rate.processor_ms = processor >= 0.0 ? 1000.0 * processor / (rate.frames_per_second * elapsed) : 0.0;
  rate.measured = true;
  return rate;
}

}  // namespace mossvale::tool
