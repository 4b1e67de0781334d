// mossvale-tool scene --seconds S [--seed N] [--every T] [--plot F.png] [--sight-aspect A] [--events] [scene options]
// Runs the scene headless (the recording device, no OpenGL) and prints one
// status line every T seconds of simulated time (the columns are those of
// scene_status.h). The insects' sightings are judged in the widest picture
// the saver draws (32:9), or in the picture of a screen of aspect A (width
// over height, e.g. 1.7778). Every position is checked at every step; "finite" says
// whether they all were so far. --plot draws the lines as a chart at the
// end, and now and then during a long run as well.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "device/null_device.h"
#include "device/png_writer.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/progress.h"
#include "tools/mossvale_tool/scene_chart.h"
#include "tools/mossvale_tool/scene_run.h"
#include "tools/mossvale_tool/scene_status.h"

namespace mossvale::tool {
namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds between two writes of the chart during a run.
constexpr double kChartInterval = 60.0;

void print_row(const std::vector<std::string>& cells) {
  std::string line;
  for (const std::string& c : cells) {
    if (!line.empty()) line += ' ';
    line += std::string(c.size() < 10 ? 10 - c.size() : 0, ' ') + c;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);  // a long run's report can be read while it runs
}

// "90 s", "20 min", "24 h".
std::string span_text(double seconds) {
  char text[48];
  if (seconds >= 3600.0)
    std::snprintf(text, sizeof text, "%.4g h", seconds / 3600.0);
  else if (seconds >= 60.0)
    std::snprintf(text, sizeof text, "%.4g min", seconds / 60.0);
  else
    std::snprintf(text, sizeof text, "%.4g s", seconds);
  return text;
}

std::string chart_title(const SceneRunOptions& o) {
  return "mossvale-tool scene: seed " + std::to_string(o.seed) + ", " + span_text(o.seconds) +
         " of simulated time, a line every " + span_text(o.every);
}

bool write_chart(const std::string& path, const StatusTable& table, const SceneRunOptions& o) {
  if (write_png(path, draw_chart(scene_chart(table, chart_title(o))))) return true;
  std::fprintf(stderr, "scene: cannot write %s\n", path.c_str());
  return false;
}

// The chart of the lines so far, drawn in a child process: the picture's
// buffers would otherwise stay in this process's heap and show in the
// resident size the run is meant to watch.
bool write_chart_aside(const std::string& path, const StatusTable& table, const SceneRunOptions& o) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(write_chart(path, table, o) ? 0 : 1);
  if (child < 0) return true;  // no process to spare: the chart waits for the end
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes "--plot FILE", "--sight-aspect A" and "--events" out of the arguments.
bool take_plot(std::span<char*> args, std::vector<char*>& rest, std::string& plot, double& aspect, bool& events) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (std::string_view(args[i]) == "--events") {
      events = true;
      continue;
    }
    if (std::string_view(args[i]) == "--sight-aspect") {
      char* end = nullptr;
      aspect = i + 1 < args.size() ? std::strtod(args[i + 1], &end) : 0.0;
      if (i + 1 >= args.size() || end == args[i + 1] || *end != '\0' || !(aspect >= 0.25 && aspect <= 8.0)) {
        std::fprintf(stderr, "scene: --sight-aspect wants a width over height from 0.25 to 8\n");
        return false;
      }
      ++i;
      continue;
    }
    if (std::string_view(args[i]) != "--plot") {
      rest.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size() || args[i + 1][0] == '\0') {
      std::fprintf(stderr, "scene: --plot wants a file name\n");
      return false;
    }
    plot = args[++i];
  }
  return true;
}

int run_scene(std::span<char*> args) {
  SceneRunOptions options;
  options.seconds = 10.0;
  std::vector<char*> scene_args;
  std::string plot;
  double aspect = 0.0;
  bool events = false;
  if (!take_plot(args, scene_args, plot, aspect, events) || !parse_scene_options(scene_args, options, "scene")) return 2;
  if (!(options.every > 0.0)) {
    std::fprintf(stderr, "scene: --every wants a positive number of seconds\n");
    return 2;
  }
  NullDevice device(static_cast<std::uint32_t>(options.width), static_cast<std::uint32_t>(options.height));
  StderrLog log("scene");
  auto driver = start_scene(device, options, log);
  if (driver->scene() == nullptr) {
    std::fprintf(stderr, "scene: the scene did not load\n");
    return 1;
  }

  StatusTable table;
  table.headers = status_headers();
  print_row(table.headers);
  StatusSource source{*driver, 0.0, scene_positions_finite(*driver->scene()), {}};
  if (aspect > 0.0) source.insects.view = ViewVolume(sight_view_projection(static_cast<float>(aspect)));
  if (events) source.insects.events = stdout;
  source.insects.step(*driver->scene());
  auto status = [&] {
    table.rows.push_back(status_row(source));
    print_row(table.rows.back());
    source.insects.tell_everyone(*driver->scene());
  };
  status();

  ProgressLine progress("scene");
  auto last_chart = Clock::now();
  bool chart_ok = true;
  const auto frames_per_line = std::max(1L, std::lround(options.every / kRunStep));
  const auto frames = std::lround(options.seconds / kRunStep);
  for (long i = 1; i <= frames; ++i) {
    driver->advance(kRunStep, options.settings.rocking_camera);
    source.seconds = static_cast<double>(i) * kRunStep;
    source.insects.seconds = source.seconds;
    source.insects.step(*driver->scene());
    if (source.finite_so_far && !scene_positions_finite(*driver->scene())) {
      source.finite_so_far = false;
      progress.clear();
      std::fprintf(stderr, "scene: a position is not finite after %.2f s\n", source.seconds);
    }
    if (i % frames_per_line == 0 || i == frames) {
      progress.clear();
      status();
      if (!plot.empty() && std::chrono::duration<double>(Clock::now() - last_chart).count() >= kChartInterval) {
        chart_ok = write_chart_aside(plot, table, options);
        last_chart = Clock::now();
      }
    }
    progress.update(static_cast<double>(i) / static_cast<double>(frames));
  }
  progress.finish();
  if (!plot.empty()) chart_ok = write_chart(plot, table, options);
  driver->release();
  return source.finite_so_far && chart_ok ? 0 : 1;
}

void help(std::FILE* out) {
  std::fputs("usage: mossvale-tool scene --seconds S [--every T] [--plot F.png] [scene options]\n"
             "  runs the scene headless (no OpenGL) and prints a status line every T simulated\n"
             "  seconds (1); ends with 1 when a position stopped being finite\n"
             "  --plot F.png   the lines as a chart as well\n"
             "  --sight-aspect A  judge the insects' sightings in the picture of a screen of\n"
             "                 aspect A (width over height) instead of the widest one\n"
             "  --events       a line for each insect appearing, vanishing or jumping in\n"
             "                 sight and each contact in sight as it begins (who, where,\n"
             "                 on which path, doing what), and with each status line\n"
             "                 where every insect is and what it does\n",
             out);
  print_scene_options(out);
}

const CommandRegistration reg{"scene", "run the scene headless and print its state (--plot F.png: as a chart)",
                              &run_scene, &help};

}  // namespace
}  // namespace mossvale::tool
