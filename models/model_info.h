#pragma once
// A readable description of a loaded model: the frame tree with names and
// local matrices, meshes (vertex and face counts, vertex format, materials
// and texture names, bones), animation sets with lengths and targets, and the
// bounding sphere. Used by `mossvale-tool x info` and to compare loads.
#include <string>

#include "models/model.h"

namespace mossvale {

struct ModelInfoOptions {
  bool keys = false;      // every animation key's time and value
  bool vertices = false;  // every vertex and index of every mesh
  bool with_device = false;  // set by describe_model: textures could be made
};

std::string describe_model(const Model& model, const ModelInfoOptions& options = {});

// "XYZ|NORMAL|TEX1" and the like.
std::string describe_fvf(std::uint32_t fvf);

}  // namespace mossvale
