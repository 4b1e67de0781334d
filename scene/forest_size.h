#pragma once
// The size the creatures are measured against.
#include <array>
#include <string_view>

#include "models/model.h"

namespace mossvale {

// Frames of the scenery that reaches past a 4:3 picture's edges, for wider and
// taller screens ("tree_reach01" ...).
inline constexpr std::string_view kReachFramePrefix = "tree_reach";
// Frames left out of the creatures' size: the reaching scenery, and the walk
// paths ("path%02d"), which run on along it.
inline constexpr std::array<std::string_view, 2> kOutsideCreatureScale{kReachFramePrefix, "path"};

// The forest model's bounding radius R without the frames above: that
// scenery is only seen on other screen shapes and must not make the spider
// and the insects grow. The walk paths lie on the bark, so a forest without
// reaching frames gives its bounding radius. 0 without a model.
inline float creature_scale_radius(const Model& forest) { return forest.bounding_radius_without(kOutsideCreatureScale); }

}  // namespace mossvale
