#pragma once
// The forest model split by what moves: the still layer (every opaque mesh
// subset outside the leaves and the swaying sprigs) and the live rest. While
// the camera stays put, the still layer is drawn once with the background,
// kept as a picture, and each later frame shows that picture over the still
// layer's depth (a plain untextured pass) before the live parts are drawn as
// usual; the picture is the same, at a fraction of the cost.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"
#include "models/model.h"

namespace mossvale {

class Device;
class Texture;
class KeptFrame;
struct Image;

// The forest is drawn with an alpha test: a pixel shows where its alpha is at
// least this.
inline constexpr std::uint8_t kForestAlphaReference = 170;

// One attribute subset of one mesh of one frame.
struct ForestSubset {
  const ModelFrame* frame = nullptr;
  ModelMesh* mesh = nullptr;
  std::uint32_t subset = 0;
  // The subset's faces with its picture cards cut to what they show
  // (prepare_live_subsets), drawn instead of the mesh's own; null: none.
  std::shared_ptr<const Mesh> cut;
};

struct ForestSplit {
  std::vector<ForestSubset> still;
  std::vector<ForestSubset> live;
  bool complete = true;  // false: a skinned mesh (drawn only as a whole): no split
};

// Frames whose subtree moves in the wind ("Leaves..", "Branch..").
bool frame_moves(const ModelFrame& frame);
// A subset can be kept as a picture when it is opaque: untextured, or with
// a JPEG picture (no alpha, so the alpha test never cuts it).
bool subset_is_opaque(const ModelMesh& mesh, std::uint32_t subset);

// Splits the current model file, frames in drawing order.
ForestSplit split_forest(const Model& forest);

// Whether no pixel of a subset can pass the forest's alpha test: the
// picture's alpha is below the reference, with a margin, at every texel a
// filtered read within the subset's texture coordinates can touch. The
// model's helper meshes (the paths, the web's anchor chain, the leaf net) are
// hidden like this; drawing them costs the pixel work of their whole area
// for nothing. An empty picture, or a mesh without texture coordinates,
// always shows. Reads pictures: in forest_layers_draw.cpp.
bool subset_never_shows(const ModelMesh& mesh, std::uint32_t subset, const Image& picture);

// The named picture decoded, or an empty image.
using PictureLookup = std::function<Image(const std::string& name)>;
// Readies the live list with the subsets' pictures, each decoded once:
// leaves out the subsets that never show (the still ones are opaque), and
// cuts the picture cards of the rest to the outline of what their pictures
// show (card_cut.h). The moving sprigs are cards of mostly clear picture,
// drawn every frame: the same pixels, at a third of the pixel work.
void prepare_live_subsets(ForestSplit& split, const PictureLookup& pictures);

// Triangles of the still subsets in world space (frame matrices as they stand).
struct DepthMesh {
  std::vector<Vec3> positions;
  std::vector<std::uint32_t> indices;
};
void build_depth_mesh(const std::vector<ForestSubset>& still, DepthMesh& out);

// Device side (forest_layers_draw.cpp).
class ForestLayers {
 public:
  ForestLayers();
  ~ForestLayers();

  // After the model is (re)loaded; `pictures` finds the pictures of its
  // textures (may be empty: then every subset is drawn).
  void rebuild(const Model& forest, const PictureLookup& pictures = {});
  // Before the model's meshes go: nothing to draw, nothing kept.
  void clear() { rebuild(Model{}); }
  void release_device_resources();

  // Whether the kept picture fits this frame (same view, projection and viewport).
  bool picture_fits(Device& device) const;
  // Whether this frame may keep its picture: the camera has not moved since
  // the previous frame. Call once per frame before drawing.
  bool note_frame(Device& device);

  // The still subsets, as Model::draw would draw them (world = frame matrix).
  void draw_still(Device& device) const;
  void draw_live(Device& device) const;
  // Keeps what the back buffer shows now (background and still layer): the
  // device's copy of colour and depth where it can make one, otherwise a
  // picture texture and the still layer's depth mesh.
  void keep_picture(Device& device);
  // Lays the kept frame back, or draws the still layer's depth and then the
  // kept picture over the whole viewport. False (nothing drawn, nothing
  // kept any more) when the device's copy no longer fits its back buffer.
  // `added` (may be null): a layer the device adds to its copy on the way
  // back; `added_used` tells whether it did.
  bool draw_kept(Device& device, const Texture* added, bool& added_used);

  bool split() const { return split_.complete; }
  const ForestSplit& parts() const { return split_; }
  bool has_picture() const { return picture_ != nullptr || frame_ != nullptr; }
  // Whether the kept picture is the device's own copy of the frame.
  bool has_device_copy() const { return frame_ != nullptr; }

 private:
  struct View;
  ForestSplit split_;
  DepthMesh depth_;
  std::shared_ptr<Texture> picture_;
  std::shared_ptr<KeptFrame> frame_;
  std::unique_ptr<View> kept_view_;
  std::unique_ptr<View> last_view_;
};

}  // namespace mossvale
