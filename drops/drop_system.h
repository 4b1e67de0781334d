#pragma once
// DropSystem: dew drops on the web. Each drop is a pair of web nodes joined by
// a short stiff drop link and hung on a thread by a sliding attachment, so the
// web's own step moves it, lets it slide along threads, pass junctions and
// fall off free ends. Here falling drops are caught again by threads and
// leaves (and hand their impact to them), drops that fell out of the scene
// come back from above, and every step the two metaballs of each drop are
// placed and polygonised into `vertices`. Positions are in web space.
//
// Drawing (sphere-mapped environment texture) lives in drop_draw.cpp; this
// header names the device only by declaration.
#include <cstdint>
#include <memory>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/leaf.h"
#include "cobweb/state_cursor.h"
#include "device/math/vec3.h"
#include "drops/metaball_surface.h"
#include "platform/log_sink.h"
#include "platform/status.h"

namespace mossvale {

class Device;
class Texture;
struct DropDrawResources;
// Frees the device side (defined with it, in drop_draw.cpp).
struct DropDrawResourcesDeleter {
  void operator()(DropDrawResources* resources) const;
};

struct Drop {
  std::int32_t node_a = -1;      // upper node (two thirds of the mass), held by the attachment
  std::int32_t node_b = -1;      // lower node
  std::int32_t attachment = -1;  // the drop's sliding attachment
  float size = 1.0f;             // drop-link length and radius scale
  float age = 0.0f;              // seconds since added or brought back
  Vec3 prev_a, prev_b;           // pos_a, pos_b of the previous step
  Vec3 pos_a, pos_b;             // node positions taken this step
  std::uint8_t lag_a_active = 0;  // the drawn upper ball trails behind pos_a
  Vec3 lag_a;
  std::uint8_t lag_b_active = 0;  // the drawn lower ball trails behind the lower end
  Vec3 lag_b;
  float squash = 1.0f;   // stretch of the upper ball along the node normal
  float offset = 0.0f;   // push of the balls along the node normal
  std::uint8_t was_on_thread = 0;
};

// Where a drop is now.
enum class DropPlace { Falling, OnThread, OnDropPath };

// Running totals, for the scene status and the tools.
struct DropCounters {
  long thread_catches = 0;  // caught by a web thread (any link that is not a leaf's)
  long leaf_catches = 0;    // caught by a leaf's net
  long returns = 0;         // brought back from below the scene
};

class DropSystem {
 public:
  static constexpr std::size_t kReservedVertices = 2000;
  static constexpr float kReturnBelow = -100.0f;  // a drop below this height fell out of the scene
  static constexpr float kReturnHeight = 150.0f;  // and comes back at this height
  static constexpr float kCatchSpeed = 40.0f;     // drops this fast are not held by a thread

  explicit DropSystem(Cobweb& cobweb);
  ~DropSystem();
  DropSystem(const DropSystem&) = delete;
  DropSystem& operator=(const DropSystem&) = delete;

  // The scene's leaf list (null: no leaf contact).
  void set_leaves(LeafList* leaves) { leaves_ = leaves; }
  // Two nodes, a drop link and a sliding attachment; the lower node hangs
  // `size` below the upper along -y.
  void add_drop(const Vec3& position, float mass, float size);
  // The drop update, then the surface build.
  void step(float dt);

  // Forgets every drop (the scene emptied the web they lived in).
  void clear_drops() { drops_.clear(); }

  // Drops section of a web-state file: count, then node_a, node_b per drop.
  void save_state(std::vector<std::uint8_t>& out) const;
  // 1 loaded; 0 (nothing changed, cursor where it was) when the count differs
  // from the drops that exist, the bytes run out, or an index addresses no node.
  int load_state(StateCursor& cursor);

  // Device side (drop_draw.cpp). create returns the texture creation status,
  // or S_FALSE when "env.jpg" cannot be extracted: the drops are then drawn
  // untextured and the log says so once.
  Status create_device_resources(Device& device);
  // The same with the environment texture already made (null: untextured).
  void create_device_resources(Device& device, std::shared_ptr<Texture> environment);
  void release_device_resources();
  void draw(Device& device);
  bool has_environment_texture() const;
  // Null until create_device_resources or draw ran (drop_draw.h).
  DropDrawResources* draw_resources() { return draw_.get(); }
  const DropDrawResources* draw_resources() const { return draw_.get(); }
  void set_log(LogSink* log) { log_ = log; }

  const std::vector<Drop>& drops() const { return drops_; }
  std::vector<Drop>& drops() { return drops_; }
  const std::vector<SurfaceVertex>& vertices() const { return vertices_; }
  const MetaballSurface& surface() const { return surface_; }
  const DropCounters& counters() const { return counters_; }
  // Where the drop is (Falling when its attachment is gone from the web).
  DropPlace place(const Drop& drop) const;
  float last_dt() const { return dt_; }

  float drop_stiffness = 10.0f;
  float drop_damping = 0.5f;

 private:
  bool addresses_web(const Drop& drop) const;
  void update_drop(Drop& drop, float dt);
  void bring_back(Drop& drop);
  // Leaf contact: the link of the first leaf hit (or -1) and the contact point.
  bool catch_on_leaf(Drop& drop, std::int32_t& link, Vec3& contact);
  std::int32_t catch_on_thread(const Drop& drop, Vec3& contact) const;
  void take_catch(Drop& drop, std::int32_t link, const Vec3& contact, bool on_leaf);
  void build_surface();
  void place_balls(Drop& drop);

  Cobweb& cobweb_;
  LeafList* leaves_ = nullptr;
  std::vector<Drop> drops_;
  MetaballSurface surface_;
  std::vector<SurfaceVertex> vertices_;
  float dt_ = 0.0f;
  DropCounters counters_;
  std::unique_ptr<DropDrawResources, DropDrawResourcesDeleter> draw_;
  LogSink* log_ = nullptr;
};

// Distance between a drop's path segment and a link's segment, with the
// nearest point c1 on the path and c2 on the link, found from the angles the
// path makes with the link's nearest points to its two ends.
float segment_distance(const Vec3& path_start, const Vec3& path_end, const Vec3& link_a,
                       const Vec3& link_b, Vec3& c1, Vec3& c2);

}  // namespace mossvale
