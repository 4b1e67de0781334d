#pragma once
// A fixed camera and light for looking at one model on its own (snapshots of
// models and picture tests): the model, recentred on its bounding sphere,
// seen from the front (-z), a little from the upper left, with the whole sphere in view, lit by a white
// directional light from the upper left behind the camera.
#include <cstdint>

#include "device/device.h"

namespace mossvale {

void set_model_view(Device& device, float bounding_radius, std::uint32_t width, std::uint32_t height);

}  // namespace mossvale
