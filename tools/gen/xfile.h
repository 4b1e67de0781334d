#pragma once
// Text DirectX (.X) writer: "xof 0303txt 0032" with Frame, FrameTransformMatrix,
// Mesh, MeshNormals, MeshTextureCoords, MeshMaterialList, Material,
// TextureFilename, XSkinMeshHeader, SkinWeights, AnimationSet, Animation and
// AnimationKey objects. The standard templates are not repeated in the file.
#include <string>

#include "tools/gen/model.h"

namespace mossvale::gen {

std::string write_x_file(const Model& model);

}  // namespace mossvale::gen
