// mossvale-tool scene --seconds S [--seed N] [--every T] [scene options]
// Runs the scene headless (the recording device, no OpenGL) and prints one
// status line every T seconds of simulated time. Each column is one entry of
// the table below.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "device/null_device.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/scene_run.h"

namespace mossvale::tool {
namespace {

struct StatusColumn {
  const char* header;
  std::function<std::string(const SceneDriver&)> value;
};

std::string number(double v, int decimals = 0) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Simulated seconds since the spider's placement at which a phase ended; "-" while it runs.
std::string phase_end(float seconds) { return seconds < 0.0f ? std::string("-") : number(seconds, 1); }

bool all_finite(const Cobweb& web) {
  for (const WebNode& n : web.nodes)
    if (!std::isfinite(n.position.x) || !std::isfinite(n.position.y) || !std::isfinite(n.position.z)) return false;
  return true;
}

double largest_speed(const Cobweb& web) {
  double best = 0.0;
  for (const WebNode& n : web.nodes) best = std::max(best, static_cast<double>(vec_length(n.velocity)));
  return best;
}

// Individuals of every insect population whose top state is `state`.
std::size_t insects_in_state(const SceneDriver& d, int state) {
  std::size_t n = 0;
  for (const Creature* c : d.scene()->insects())
    for (const CreatureInstance& i : c->instances) n += i.top_state() == state ? 1 : 0;
  return n;
}

std::size_t alive(const SceneDriver& d, std::size_t kind) { return d.scene()->insects()[kind]->instances.size(); }

int drops_at(const SceneDriver& d, DropPlace place) {
  const DropSystem& drops = d.scene()->drops();
  int n = 0;
  for (const Drop& drop : drops.drops()) n += drops.place(drop) == place ? 1 : 0;
  return n;
}

const std::vector<StatusColumn>& status_columns() {
  static const std::vector<StatusColumn> columns{
      {"time", [](const SceneDriver& d) { return number(d.scene_time(), 2); }},
      {"nodes", [](const SceneDriver& d) { return number(d.scene()->cobweb().nodes.size()); }},
      {"links", [](const SceneDriver& d) { return number(d.scene()->cobweb().links.size()); }},
      {"frame", [](const SceneDriver& d) { return number(d.scene()->cobweb().frame_threads.size()); }},
      {"radii", [](const SceneDriver& d) { return number(d.scene()->cobweb().radii.size()); }},
      {"spiral", [](const SceneDriver& d) { return number(d.scene()->cobweb().spiral_threads.size()); }},
      {"task", [](const SceneDriver& d) { return std::string(task_name(d.scene()->spider().top_task())); }},
      {"anchors",
       [](const SceneDriver& d) {
         const std::size_t frame = d.scene()->cobweb().frame_threads.size();
         return number(frame > 0 ? frame - 1 : 0);
       }},
      {"radii_done", [](const SceneDriver& d) { return phase_end(d.scene()->spider().radius_phase_end); }},
      {"spiral_done", [](const SceneDriver& d) { return phase_end(d.scene()->spider().spiral_phase_end); }},
      {"finite", [](const SceneDriver& d) { return std::string(all_finite(d.scene()->cobweb()) ? "yes" : "NO"); }},
      {"max_speed", [](const SceneDriver& d) { return number(largest_speed(d.scene()->cobweb()), 3); }},
      {"ants", [](const SceneDriver& d) { return number(alive(d, 0)); }},
      {"bugs", [](const SceneDriver& d) { return number(alive(d, 1)); }},
      {"ladybirds", [](const SceneDriver& d) { return number(alive(d, 2)); }},
      {"walking", [](const SceneDriver& d) { return number(insects_in_state(d, kStateMove)); }},
      {"waiting", [](const SceneDriver& d) { return number(insects_in_state(d, kStateWait)); }},
      {"turning", [](const SceneDriver& d) { return number(insects_in_state(d, kStateTurn)); }},
      {"flying", [](const SceneDriver& d) { return number(insects_in_state(d, kStateFly)); }},
      {"flights", [](const SceneDriver& d) { return number(d.scene()->insects()[2]->flights); }},
      // Dew drops: where they are now, and the catches and returns so far.
      {"drops_web", [](const SceneDriver& d) { return number(drops_at(d, DropPlace::OnThread)); }},
      {"drops_path", [](const SceneDriver& d) { return number(drops_at(d, DropPlace::OnDropPath)); }},
      {"drops_fall", [](const SceneDriver& d) { return number(drops_at(d, DropPlace::Falling)); }},
      {"thread_catch", [](const SceneDriver& d) { return number(d.scene()->drops().counters().thread_catches); }},
      {"leaf_catch", [](const SceneDriver& d) { return number(d.scene()->drops().counters().leaf_catches); }},
      {"returns", [](const SceneDriver& d) { return number(d.scene()->drops().counters().returns); }},
  };
  return columns;
}

void print_row(const std::vector<std::string>& cells) {
  std::string line;
  for (const std::string& c : cells) {
    if (!line.empty()) line += ' ';
    line += std::string(c.size() < 10 ? 10 - c.size() : 0, ' ') + c;
  }
  std::printf("%s\n", line.c_str());
}

int run_scene(std::span<char*> args) {
  SceneRunOptions options;
  options.seconds = 10.0;
  if (!parse_scene_options(args, options, "scene")) return 2;
  if (!(options.every > 0.0)) {
    std::fprintf(stderr, "scene: --every wants a positive number of seconds\n");
    return 2;
  }
  NullDevice device(static_cast<std::uint32_t>(options.width), static_cast<std::uint32_t>(options.height));
  StderrLog log("scene");
  auto driver = start_scene(device, options, log);

  std::vector<std::string> headers;
  for (const StatusColumn& c : status_columns()) headers.emplace_back(c.header);
  print_row(headers);
  auto print_status = [&] {
    std::vector<std::string> cells;
    for (const StatusColumn& c : status_columns()) cells.push_back(c.value(*driver));
    print_row(cells);
  };
  print_status();
  const auto frames_per_line = std::max(1L, std::lround(options.every / kRunStep));
  const auto frames = std::lround(options.seconds / kRunStep);
  for (long i = 1; i <= frames; ++i) {
    driver->advance(kRunStep, options.settings.rocking_camera);
    if (i % frames_per_line == 0 || i == frames) print_status();
  }
  const bool finite = all_finite(driver->scene()->cobweb());
  driver->release();
  return finite ? 0 : 1;
}

const CommandRegistration reg{"scene", "run the scene headless and print its state", &run_scene};

}  // namespace
}  // namespace mossvale::tool
