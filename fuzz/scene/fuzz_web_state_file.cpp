// A whole web-state file (web, drops and leaves sections) on arbitrary bytes,
// loaded into a scene built once from a small forest with a frame, drop paths
// and a leaf. A rejected file changes nothing; a loaded one saves back to the
// same bytes and can be stepped with every index in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "device/null_device.h"
#include "scene/scene.h"

namespace {

const char* const kForest =
    "xof 0303txt 0032\n"
    "Frame proto_frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;; }"
    " Mesh { 10; -20;0;-20;, 20;0;-20;, 20;0;20;, -20;0;20;, -20;0;-20;, 0;0;0;, 0;0;0;, 0;0;0;, 0;0;0;, 0;0;0;;"
    " 1; 3;0,1,2;; } }\n"
    "Frame drops_path00 { Mesh { 6; 0;0;10;, 5;0;10;, 10;0;10;, 0;0;0;, 0;0;0;, 0;0;0;; 1; 3;0,1,2;; } }\n"
    "Frame leaf_path { Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;; } }\n"
    "Frame Leaves00 { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 3,0,3,1;; } }\n"
    "Frame Branch00 { }\n";

// The spider and the insects get a single triangle each.
const char* const kCreature = "xof 0303txt 0032\nFrame body { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n";

mossvale::Scene& built_scene() {
  static mossvale::NullDevice device(64, 64);
  static std::unique_ptr<mossvale::Scene> scene = [] {
    auto s = std::make_unique<mossvale::Scene>([](const std::string& name, std::vector<std::uint8_t>& bytes) {
      const char* text = name == "forest.x" ? kForest : name.ends_with(".x") ? kCreature : nullptr;
      if (text == nullptr) return false;
      bytes.assign(text, text + std::char_traits<char>::length(text));
      return true;
    });
    if (mossvale::failed(s->create_device_resources(device))) std::abort();
    if (s->leaves().empty() || s->cobweb().frame_threads.empty()) std::abort();
    return s;
  }();
  return *scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mossvale;
  Scene& scene = built_scene();
  std::vector<std::uint8_t> before;
  scene.save_state(before);
  const std::vector<std::uint8_t> file(data, data + size);
  if (scene.load_state(file) != 1) {
    std::vector<std::uint8_t> after;
    scene.save_state(after);
    if (after != before) std::abort();  // a rejected file changes nothing
    return 0;
  }
  std::vector<std::uint8_t> saved;
  scene.save_state(saved);
  if (saved != file) std::abort();
  scene.place_spider();  // as the driver does after a load
  for (int i = 0; i < 3; ++i) scene.update(0.02f);
  // Back to the built web for the next input.
  if (scene.load_state(before) != 1) std::abort();
  scene.place_spider();
  return 0;
}
