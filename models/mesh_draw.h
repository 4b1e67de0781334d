#pragma once
// Drawing one attribute subset of a Mesh (the kit's DrawSubset): sets the
// mesh's vertex format and draws the subset's faces from memory. The caller
// sets world matrix, material and texture first.
#include <cstdint>

#include "device/device.h"
#include "models/mesh.h"

namespace mossvale {

// S_OK without drawing when the mesh has no faces of that attribute.
Status draw_mesh_subset(Device& device, const Mesh& mesh, std::uint32_t attrib);

}  // namespace mossvale
