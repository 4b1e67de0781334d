// The scene's construction, per-frame update, web clearing and the loading
// of a saved web state. Nothing here touches a device.
#include "scene/scene.h"

#include <cmath>
#include <ctime>

#include "device/math/geometry.h"
#include "device/math/random.h"
#include "scene/scene_paths.h"

namespace mossvale {

namespace {

// A point of the back plane with the picture's coordinates there: the picture
// lies once over kBackgroundPicture and carries on mirrored past its edges.
BackgroundVertex back_plane_point(float x, float z) {
  const BackRect& p = kBackgroundPicture;
  return {Vec3(x, 100.0f, z), (x - p.left) / (p.right - p.left), (p.top - z) / (p.top - p.bottom)};
}

}  // namespace

std::array<BackgroundVertex, 6> background_rectangle() {
  const BackRect& r = kBackgroundReach;
  return {{back_plane_point(r.left, r.bottom), back_plane_point(r.left, r.top), back_plane_point(r.right, r.top),
           back_plane_point(r.right, r.top), back_plane_point(r.right, r.bottom), back_plane_point(r.left, r.bottom)}};
}

Scene::Scene(AssetSource assets, LogSink* log)
    : textures_(std::move(assets), log), forest_("forest.x"), light_rays_("rays.jpg") {
  spider_ = std::make_unique<Spider>(cobweb_, "spider.x");
  spider_->web_draw = &web_draw_;
  spider_->thread_look = &ribbons_.look;
  animated_objects_ = {spider_.get(), &ant_, &bug_, &ladybird_};
  insects_ = {&ant_, &bug_, &ladybird_};
  for (Creature* insect : insects_) {
    insect->walk_paths = &walk_paths_;
    insect->fly_paths = &fly_paths_;
    insect->insects = &insects_;
    insect->view = &view_;
    insect->obstacles = &obstacles_;
  }
  drops_.set_log(log);
  drops_.set_leaves(&leaves_);
}

Scene::~Scene() = default;

void Scene::seed_random() { mossvale::seed_random(static_cast<std::uint32_t>(std::time(nullptr))); }

void Scene::set_background_name(const char* name) {
  if (name != nullptr) background_name_ = name;
}

void Scene::set_thread_pixel_size(float web_units) {
  const float min_half = std::isfinite(web_units) && web_units > 0.0f ? kMinThreadPixels * web_units / 2.0f : 0.0f;
  const float now = ribbons_.look.min_half_width;
  if (std::fabs(min_half - now) <= 0.01f * now) return;  // a rocking camera changes it by a hair
  ribbons_.look.min_half_width = min_half;
  rebuild_geometry(cobweb_, ribbons_);
  spider_->rebuild_laying_ribbon();
}

Body Scene::spider_body() const {
  const Matrix4& w = spider_->world;
  return {Vec3(w(3, 0), w(3, 1), w(3, 2)), spider_->display_radius};
}

Vec3 Scene::web_centre_in_world() const {
  return cobweb_.placing_matrix != nullptr ? transform_point(cobweb_.centre, *cobweb_.placing_matrix)
                                           : cobweb_.centre;
}

void Scene::update(float dt) {
  if (dt > kMaxSceneStep) dt = kMaxSceneStep;
  if (!(dt >= 0.0f)) dt = 0.0f;
  scene_time_ += dt;
  if (scene_time_ > kSceneTimeWrap) scene_time_ = 0.0f;
  cobweb_.step(dt);
  for (SceneObject* object : animated_objects_) {
    object->step(dt);
    // The insects step after the spider and keep clear of where it is now.
    if (object == spider_.get()) obstacles_.assign(1, spider_body());
  }
  drops_.step(dt);
  rebuild_geometry(cobweb_, ribbons_);
  // The wind drives the leaves only; the web has a wind of its own.
  wind_ = wind_at(scene_time_);
  const std::vector<Vec3> centres = drop_centres();
  update_leaves_and_branches({dt, scene_time_, wind_, centres}, forest_, cobweb_, leaf_geometry_, leaves_,
                             branches_);
  if (rays_enabled_) light_rays_.step(dt);
}

int Scene::clear_web() {
  cobweb_.frame_threads.clear();
  cobweb_.radii.clear();
  cobweb_.spiral_threads.clear();
  cobweb_.nodes.clear();
  cobweb_.links.clear();
  cobweb_.attachments.clear();
  cobweb_.radius_next_side_node.clear();
  cobweb_.radius_prev_side_node.clear();
  cobweb_.sector_anchor_thread.clear();
  cobweb_.sector_anchored.clear();
  // The leaves' nets, the drop paths, the spider's place and the drops
  // lived on the old web: they are all made again, in their first order.
  leaves_.clear();
  leaf_geometry_ = LeafGeometry{};
  drops_.clear_drops();
  spider_->forget_web();
  first_setup_done_ = false;
  return 1;
}

int Scene::load_state_from_package(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  if (!textures_.bytes(name, bytes)) return 1;  // nothing saved: the web as built counts as loaded
  if (bytes.empty()) return 1;
  const int loaded = load_state(bytes);
  mark("web state");
  return loaded;
}

std::vector<Vec3> Scene::drop_centres() const {
  std::vector<Vec3> centres;
  for (const Drop& drop : drops_.drops()) centres.push_back((drop.pos_a + drop.pos_b) * 0.5f);
  return centres;
}

void add_starting_drops(DropSystem& drops) {
  // Drawn in this order, then placed high above the branch.
  const int a = random_int(0, 30);
  const int b = random_int(5, 30);
  const int c = random_int(40, 70);
  const int d = random_int(0, 100);
  const auto f = [](int v) { return static_cast<float>(v); };
  drops.add_drop(Vec3(f(a), -10.0f, 190.0f), kStartingDropMass, kStartingDropSize);
  drops.add_drop(Vec3(-f(b), -20.0f, 150.0f), kStartingDropMass, kStartingDropSize);
  drops.add_drop(Vec3(-f(c), -30.0f, 170.0f), kStartingDropMass, kStartingDropSize);
  drops.add_drop(Vec3(-f(d) - 40.0f, -30.0f, 210.0f), kStartingDropMass, kStartingDropSize);
}

void Scene::first_time_setup() {
  attach_drop_paths(forest_, cobweb_);
  // The spider on a random thread, with the radius plan on top of the spiral
  // plan; then the four drops.
  spider_->place_on_web();
  spider_->start_plans();
  add_starting_drops(drops_);
  first_setup_done_ = true;
}

}  // namespace mossvale
