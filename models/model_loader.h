#pragma once
// Building a ModelFile from a parsed .X document: the dispatch of data objects
// into frames, meshes and animations, bone binding and the bounding sphere.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "models/model.h"
#include "models/xfile.h"

namespace mossvale {

// Fills `file` (whose root frame exists) from the document. device may be null.
Status build_model_file(const XDocument& document, ModelFile& file, Device* device,
                        const TextureSource& textures, std::string* error);

// Centre and radius of the model-space bounding sphere (vertices exactly at
// the origin are left out; no vertex gives centre (0,0,0) and radius 0).
void compute_bounding_sphere(const ModelFrame& root, Vec3& centre, float& radius);
// The largest distance from the origin of a loaded, recentred model's space
// over its vertices in the rest pose (the frames' initial matrices), leaving
// out frames whose names start with any of skipped_prefixes (and their
// children); a vertex at its mesh's origin does not count, as for the
// bounding sphere.
float radius_about_origin(const ModelFrame& root, std::span<const std::string_view> skipped_prefixes);

// (Re)generates the blended drawable mesh of a skinned mesh; on failure the
// reason goes to `error` when given.
Status generate_skinned_mesh(ModelMesh& mesh, int method, std::string* error = nullptr);

}  // namespace mossvale
