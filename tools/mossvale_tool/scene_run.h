#pragma once
// The scene as the tool runs it: the options the scene commands share, and
// loading, stepping and drawing through the saver's scene driver. Steps are
// 1/60 s of simulated time from a fixed seed, so a run repeats exactly.
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "device/device.h"
#include "device/math/vec3.h"
#include "platform/log_sink.h"
#include "shell/scene_driver.h"

namespace mossvale::tool {

struct SceneRunOptions {
  std::string out;
  int width = 800;
  int height = 600;
  double seconds = 0.0;
  double every = 1.0;  // scene: seconds of simulated time between lines
  double at = 0.0;     // bench: simulated time before measuring
  unsigned seed = 1;
  int strip = 1;       // snapshot: pictures spread evenly over the seconds, side by side
  // snapshot: frames drawn for each picture, a step apart, the picture being
  // the last; from 3 on, it shows the kept frame laid back as a running
  // saver's frames do.
  int settle = 1;
  SceneSettings settings = default_run_settings();
  // --demo-web R,T: radii and spiral turns laid at once (the way the web
  // tool lays them), to look at threads before the spider weaves them.
  int demo_radii = 0;
  int demo_turns = 0;
  // --follow ant|bug|ladybird|spider: a close camera on the first
  // individual of that kind (the spider's body), from in front.
  std::string follow;
  // --hide leaves,spider,...: parts left out of the picture (ScenePart bits).
  std::uint32_t hidden_parts = 0;
  bool camera_given = false;
  Vec3 eye;
  Vec3 look_at;

  static SceneSettings default_run_settings() {
    SceneSettings s;
    s.random_background = false;
    s.netting = 0;
    return s;
  }
};

inline constexpr double kRunStep = 1.0 / 60.0;

// Prints the scene options above (shared by scene, bench and snapshot --scene).
void print_scene_options(std::FILE* out);

// Parses every option of `args` into `options`; false after printing what
// was wrong (`command` names the command in the message).
bool parse_scene_options(std::span<char*> args, SceneRunOptions& options, const char* command);

// Writes the scene's lines to stderr with the command's name in front.
class StderrLog final : public LogSink {
 public:
  explicit StderrLog(const char* command) : command_(command) {}
  void line(std::string_view text) override;

 private:
  const char* command_;
};

// Seeds the generator, builds the scene and loads it onto the device with
// the saver's device states, projection and light.
std::unique_ptr<SceneDriver> start_scene(Device& device, const SceneRunOptions& options, LogSink& log);

class ProgressLine;

// Steps whole 1/60 s frames until `seconds` of simulated time have passed,
// showing how far on `progress` when given.
void step_scene(SceneDriver& driver, double seconds, bool rocking, ProgressLine* progress = nullptr);

// The camera the options ask for (it replaces the driver's after each step).
void apply_camera(SceneDriver& driver, const SceneRunOptions& options);

// One frame as the saver draws it, without the overlay: view, clear, scene.
void draw_scene_frame(Device& device, SceneDriver& driver);

}  // namespace mossvale::tool
