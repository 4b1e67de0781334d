#pragma once
// The forest scene: the background picture, the forest model with its named
// paths, the web with its ribbons, the light rays, and the animated objects.
// It creates them in a fixed order, makes their device resources, steps them
// once per frame in a fixed order and draws them in a fixed order.
//
// Stepping never needs a device: update() builds every array a frame draws
// (ribbon vertices, paths, ray placements); render() only hands them over.
// The drawing side lives in scene_draw.cpp.
//
// Objects of their own module join in the marked places: the spider and the
// insects as SceneObjects in animated_objects (create, step, draw, release
// in list order), the dew drops next to the web, leaves and branches after
// the ribbons.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/ribbons.h"
#include "cobweb/web_draw.h"
#include "creatures/insects.h"
#include "creatures/scene_object.h"
#include "device/math/vec3.h"
#include "drops/drop_system.h"
#include "models/frame_path.h"
#include "models/model.h"
#include "platform/log_sink.h"
#include "platform/status.h"
#include "scene/asset_texture.h"
#include "scene/work_probe.h"
#include "scene/forest_layers.h"
#include "scene/leaves.h"
#include "scene/light_rays.h"
#include "scene/ray_layer.h"
#include "spider/spider.h"

namespace mossvale {

class Device;

// Position and texture coordinates: vertex format 0x102.
struct BackgroundVertex {
  Vec3 position;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(BackgroundVertex) == 20, "background vertices are 20 bytes");
inline constexpr std::uint32_t kBackgroundFvf = 0x102;

// Frame times beyond this are cut to it; the scene clock starts again at 0
// once it passes kSceneTimeWrap.
inline constexpr float kMaxSceneStep = 0.08f;
inline constexpr float kSceneTimeWrap = 10000.0f;

// The four dew drops of a first start: mass 2.1 and size 1.0 each, at
// (a, -10, 190), (-b, -20, 150), (-c, -30, 170) and (-d - 40, -30, 210) with
// a, b, c, d drawn from 0..30, 5..30, 40..70 and 0..100 in that order.
inline constexpr float kStartingDropMass = 2.1f;
inline constexpr float kStartingDropSize = 1.0f;
void add_starting_drops(DropSystem& drops);

// A rectangle in the background plane y = 100 (x to the right, z up).
struct BackRect {
  float left, right, bottom, top;
};
// Where the background picture lies once, as a 4:3 screen sees it.
inline constexpr BackRect kBackgroundPicture{-130.0f, 125.0f, -110.0f, 102.0f};
// How far the background rectangle reaches: past every edge that the widest
// (32:9) and the tallest (9:16) screens see, the rocking camera included.
// Past the picture's own edges its texture coordinates run on, and the
// picture is drawn mirrored there (no seam, nothing stretched).
inline constexpr BackRect kBackgroundReach{-385.0f, 365.0f, -270.0f, 250.0f};

// The background rectangle: two triangles over kBackgroundReach.
std::array<BackgroundVertex, 6> background_rectangle();

// Parts of the drawn picture that a tool can leave out (Scene::set_hidden_parts).
enum ScenePart : std::uint32_t {
  kPartLiveForest = 1,  // the leaves and sprigs that move
  kPartSpider = 2,      // then the animated objects in their order:
  kPartAnts = 4,
  kPartBug = 8,
  kPartLadybird = 16,
};

class Scene {
 public:
  // Pictures, models and web-state files come from `assets` (the embedded
  // archive by default); pictures that cannot be had are reported to `log`.
  explicit Scene(AssetSource assets = embedded_asset_source(), LogSink* log = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Seeds the shared random generator from the calendar time.
  void seed_random();
  void set_rays_enabled(bool on) { rays_enabled_ = on; }
  // Parts left out of drawing (bits of ScenePart; the simulation runs on),
  // for pictures that find the pixels one part covers.
  void set_hidden_parts(std::uint32_t parts) { hidden_parts_ = parts; }
  // A null name leaves the name as it is.
  void set_background_name(const char* name);

  // Device side (scene_draw.cpp).
  Status create_device_resources(Device& device);
  Status render(Device& device);
  void release_meshes();
  void release_device_resources();

  // 1 when the saved web state was read or there is no such entry (or an
  // empty one), 0 when it did not fit (the web is then unchanged).
  int load_state_from_package(const std::string& name);
  // A whole web-state file (web, drops, leaves): 1 loaded, 0 rejected with
  // the web, the drops and the leaves unchanged. A file fits only a scene
  // that made the same nodes and links in the same order before the load,
  // and only when it ends where its last section does.
  int load_state(std::span<const std::uint8_t> bytes);
  // Writes the whole file in the layout load_state reads.
  void save_state(std::vector<std::uint8_t>& out) const;
  // Empties the web and forgets the leaves' nets. The next
  // create_device_resources builds the scene as on a first start (frame,
  // leaf nets, drop-path threads, and what lives on them), so no kept index
  // points into the emptied web.
  int clear_web();
  void update(float dt);
  // The size of one pixel at the web, in web units, from the view that is
  // about to be drawn: threads are drawn at least kMinThreadPixels wide.
  // Rebuilds the ribbons when that changes how wide they are drawn.
  void set_thread_pixel_size(float web_units);
  // The web's centre in the world (the placing matrix applied), or in web
  // space while the web is not placed.
  Vec3 web_centre_in_world() const;
  // What the camera can see at the widest picture the saver draws: the
  // insects neither appear, vanish nor end a flight inside it.
  void set_view_volume(const ViewVolume& view) { view_ = view; }
  const ViewVolume& view_volume() const { return view_; }
  // The spider's body in the world, as the insects keep clear of it.
  Body spider_body() const;

  // Read-only views for the driver, tools and tests.
  const std::string& background_name() const { return background_name_; }
  bool rays_enabled() const { return rays_enabled_; }
  bool first_setup_done() const { return first_setup_done_; }
  float scene_time() const { return scene_time_; }
  const LightRays& light_rays() const { return light_rays_; }
  LightRays& light_rays() { return light_rays_; }
  const Cobweb& cobweb() const { return cobweb_; }
  const DropSystem& drops() const { return drops_; }
  DropSystem& drops() { return drops_; }
  Cobweb& cobweb() { return cobweb_; }
  const WebRibbons& web_ribbons() const { return ribbons_; }
  const WebDraw& web_draw() const { return web_draw_; }
  const Model& forest() const { return forest_; }
  const ForestLayers& forest_layers() const { return forest_layers_; }
  const RayLayer& ray_layer() const { return ray_layer_; }
  const std::vector<FramePath>& walk_paths() const { return walk_paths_; }
  const std::vector<FramePath>& fly_paths() const { return fly_paths_; }
  const std::vector<SceneObject*>& animated_objects() const { return animated_objects_; }
  const LeafList& leaves() const { return leaves_; }
  const BranchList& branches() const { return branches_; }
  const LeafGeometry& leaf_geometry() const { return leaf_geometry_; }
  const Vec3& wind() const { return wind_; }
  const CreatureList& insects() const { return insects_; }
  const Spider& spider() const { return *spider_; }
  Spider& spider() { return *spider_; }
  // After a saved web was loaded: the spider takes a random thread of it.
  void place_spider() { spider_->place_on_web(); }
  const std::array<BackgroundVertex, 6>& background_quad() const { return background_quad_; }
  bool has_background_texture() const { return background_texture_ != nullptr; }

  // For the benchmark: the background alone, as render() draws it first.
  void render_background_only(Device& device);
  // Told after each stage of create_device_resources and
  // load_state_from_package and after each group of render()'s draws; null
  // (the default) for none.
  void set_probe(WorkProbe* probe) { probe_ = probe; }

 private:
  void first_time_setup();
  // Drops every pointer into the forest model's frames (paths, the web's
  // placing matrix, the kept still layer) before the frames go.
  void forget_forest_frames();
  void draw_background(Device& device);
  void mark(const char* group) {
    if (probe_ != nullptr) probe_->mark(group);
  }
  // Drop centres in web space for the leaves' nets (none without drops).
  std::vector<Vec3> drop_centres() const;

  // Declared so that members die in this order: background texture, light
  // rays, the objects of animated_objects, web, forest model (everything
  // else points into the forest model's frames).
  AssetTextures textures_;
  Model forest_;
  ForestLayers forest_layers_;  // points into the forest model's frames
  std::vector<FramePath> walk_paths_;
  std::vector<FramePath> fly_paths_;
  Cobweb cobweb_;
  WebRibbons ribbons_;
  WebDraw web_draw_;
  // Leaves and branches point into the forest model's frames.
  LeafGeometry leaf_geometry_;
  LeafList leaves_;
  BranchList branches_;
  // Declared in this order so that they die in the reverse one: the spider,
  // the insects (the bug draws its first timer before the ladybird), then the
  // dew drops.
  DropSystem drops_{cobweb_};
  Ant ant_;
  Bug bug_;
  Ladybird ladybird_;
  CreatureList insects_;  // ant, bug, ladybird; not owning
  std::unique_ptr<Spider> spider_;
  std::vector<SceneObject*> animated_objects_;  // spider, ant, bug, ladybird; not owning
  LightRays light_rays_;
  RayLayer ray_layer_;  // the rays at reduced resolution over a kept frame
  ViewVolume view_;
  std::vector<Body> obstacles_;  // the spider's body, for the insects
  bool first_setup_done_ = false;
  bool rays_enabled_ = false;
  std::uint32_t hidden_parts_ = 0;
  std::string background_name_;
  std::array<BackgroundVertex, 6> background_quad_{};
  Vec3 wind_{0.0f, 0.0f, 0.0f};
  float scene_time_ = 0.0f;
  std::shared_ptr<Texture> background_texture_;
  WorkProbe* probe_ = nullptr;
};

}  // namespace mossvale
