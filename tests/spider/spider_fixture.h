#pragma once
// A spider on a small web in the x-z plane (the demonstration frame, wound so
// that the web normal is -y and radii in rising angle follow the spider's
// sector order), without a model: it steps with no device and no animation.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/web_demo.h"
#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/random.h"
#include "spider/spider.h"

namespace mossvale::testing {

inline constexpr float kDt = 1.0f / 60.0f;
inline constexpr float kBody = 4.0f;  // the spider's size s

inline float radians(float degrees) { return degrees * kPi / 180.0f; }

class SpiderWeb {
 public:
  SpiderWeb() {
    std::vector<Vec3> polygon = webdemo::default_polygon();
    std::reverse(polygon.begin(), polygon.end());
    frame.vertices = webdemo::proto_vertices_from_polygon(polygon);
    web.set_placing_frame(frame);
    spider = std::make_unique<Spider>(web, "no_such_spider.x");
    spider->set_display_radius(kBody);
    seed_random(7);
  }

  // The first thread cut at the hub (radius 0 down, radius 1 up), then radii
  // at the given angles (degrees, 0 = +x, 90 = up), kept in sector order.
  void add_radii_at(std::initializer_list<float> degrees) {
    if (web.radii.empty()) webdemo::lay_first_radii(web);
    for (const float d : degrees) webdemo::add_radius(web, radians(d));
  }

  // Steps the spider alone (the web holds still) until done() or max steps;
  // returns the number of steps taken.
  int step_until(const std::function<bool()>& done, int max_steps, bool with_web = false) {
    for (int i = 0; i < max_steps; ++i) {
      if (done()) return i;
      if (with_web) web.step(kDt);
      spider->step(kDt);
    }
    return max_steps;
  }

  Vec3 node(std::int32_t n) const { return web.nodes[static_cast<std::size_t>(n)].position; }
  Vec3 body_point() const {
    const WebAttachment& a = web.attachments[static_cast<std::size_t>(spider->body_attachment)];
    return web.point_on_link(a.link, a.t);
  }
  Vec3 point_on(const WebThread& thread, float fraction) {
    Vec3 p;
    web.locate_on_thread(thread, fraction, p);
    return p;
  }

  Cobweb web;
  PlainProtoFrame frame;
  std::unique_ptr<Spider> spider;
};

}  // namespace mossvale::testing
