// Fuzz target for the .X reader and everything built from it: parsing (text,
// binary, compressed), meshes, skinned and blended meshes, bones, bounding
// sphere, animation sampling and drawing (software blending included)
// through a recording device.
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/null_device.h"
#include "models/model.h"
#include "models/model_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mossvale::NullDevice device;
  mossvale::Model model("fuzz.x");
  if (mossvale::failed(model.load_from_memory(std::span(data, size), &device, {}))) return 0;
  model.update_frame_matrices(mossvale::Matrix4{});
  model.draw();
  for (int i = 0; i < model.animation_count(); ++i) {
    mossvale::AnimationState state;
    state.index = i;
    state.loops_left = 2;
    state.length = model.animation_length(i);
    model.play(state);
    model.advance(0.37f);
    model.advance(0.5f);
  }
  model.draw();
  model.release_meshes();
  model.draw();
  mossvale::ModelInfoOptions options;
  options.keys = true;
  (void)mossvale::describe_model(model, options);
  return 0;
}
