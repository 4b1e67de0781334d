#pragma once
// A headless weaving run: the forest and the spider loaded from the embedded
// asset archive through the recording device, the web's frame built from the
// forest's "proto_frame" frame, the spider placed on it with its plan pushed
// (spiral below radii), stepped as the scene steps it: the web, then the
// spider, at a fixed frame time.
#include <cstdint>
#include <memory>
#include <string>

#include "cobweb/cobweb.h"
#include "cobweb/proto_frame.h"
#include "device/null_device.h"
#include "models/model.h"
#include "spider/spider.h"

namespace mossvale::weaving {

// The "proto_frame" frame of a loaded model as the web sees it.
class ModelProtoFrame final : public ProtoFrameSource {
 public:
  explicit ModelProtoFrame(const ModelFrame* frame) : frame_(frame) {}
  const Matrix4* combined_matrix() const override;
  bool has_mesh() const override;
  std::size_t vertex_count() const override;
  Vec3 vertex_position(std::size_t i) const override;

 private:
  const Mesh* mesh() const;
  const ModelFrame* frame_;
};

struct Figures {
  std::size_t radii = 0;
  std::size_t anchors = 0;  // frame threads beyond the proto frame's chain
  std::size_t spiral_segments = 0;
  // The widest angular gap between neighbouring radii in the web plane, with
  // the radii's directions taken at the hub (their first links, as the plan
  // sees them) and from the hub to their outer ends (as the rim shows them).
  float widest_at_hub_degrees = 0.0f;
  float widest_at_rim_degrees = 0.0f;
  bool finite = true;                  // every node position is finite
  // How far the hub lies from the web's centre, in web units.
  float hub_offset = 0.0f;
  // The spiral's outer reach from the hub (its farthest node) as a share of
  // the median distance from the hub to the radii's outer ends: how much of
  // the area between the radii the capture spiral covers.
  float spiral_reach = 0.0f;
};

class WeavingRun {
 public:
  // Loads the models (through `device` when given, for drawing; otherwise
  // through the recording device); `ok()` says whether the forest and its
  // frame were found.
  explicit WeavingRun(Device* device = nullptr);
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Seeds the generator, places the spider and pushes PlanSpiral then PlanRadius.
  void start(std::uint32_t seed);
  // One frame: the web's step, then the spider's.
  void step(float dt);
  float time() const { return time_; }
  // Runs frames of dt until both phases ended (or max_seconds passed).
  bool run_until_woven(float dt, float max_seconds);

  Figures figures() const;

  NullDevice null_device;
  Model forest{"forest.x"};
  Cobweb web;
  std::unique_ptr<ModelProtoFrame> proto;
  std::unique_ptr<Spider> spider;

 private:
  bool ok_ = false;
  std::string error_;
  float time_ = 0.0f;
  std::size_t proto_threads_ = 0;
};

// The widest angular gap between neighbouring radii about the web normal, in
// degrees (360 with fewer than two radii); directions from the hub to each
// radius's second node (at_rim false) or to its outer end (at_rim true).
float widest_sector_degrees(const Cobweb& web, bool at_rim);

}  // namespace mossvale::weaving
