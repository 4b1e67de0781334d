#pragma once
// Polylines read from named frames of the forest model: the insects' walk and
// flight paths and the drop paths along the branch. A path keeps a pointer to
// its frame's combined matrix, so the model must outlive every path.
#include <cstdint>
#include <string_view>
#include <vector>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

struct ModelFrame;
struct Mesh;

struct FramePath {
  const Matrix4* frame_matrix = nullptr;  // frame-to-world, owned by the model
  std::vector<Vec3> points;               // in the frame's own coordinates
  std::vector<Vec3> normals;              // one per point (zero when not computed)
  float length = 0.0f;                    // sum of the segment lengths
};

// Fills path from the frame's first mesh: the positions of the first half of
// its vertices, in vertex order. Returns the number of points (0 for a null
// frame or a frame without a mesh; the path is left empty then).
int build_path_from_frame(const ModelFrame* frame, FramePath& path);

// One mesh the path normals are taken from, with its frame's combined matrix.
struct ReferenceMesh {
  const Mesh* mesh = nullptr;
  const Matrix4* matrix = nullptr;
};

// Gives every point of every path the normal of the nearest vertex of the
// reference meshes (all vertices, first found wins a tie), turned into the
// path frame's coordinates.
void compute_path_normals(std::vector<FramePath>& paths, const std::vector<ReferenceMesh>& meshes);

// Reads the paths of the frames named by `name_format` (a printf pattern with
// one integer, e.g. "path%02d") for 0, 1, ... up to 99, stopping at the first
// name the model lacks; frames giving fewer than two points are left out.
// Returns the number of paths read.
class Model;
int build_named_paths(const Model& model, const char* name_format, std::vector<FramePath>& paths);

// The meshes of every frame whose name contains `fragment`, as normal
// references for compute_path_normals.
std::vector<ReferenceMesh> reference_meshes(const Model& model, std::string_view fragment);

}  // namespace mossvale
