#include "tools/mossvale_tool/scene_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/mossvale_tool/resident_size.h"

namespace mossvale::tool {
namespace {

std::string number(double v, int decimals = 0) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Simulated seconds since the spider's placement at which a phase ended; "-" while it runs.
std::string phase_end(float seconds) { return seconds < 0.0f ? std::string("-") : number(seconds, 1); }

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const Matrix4& m) {
  return std::all_of(std::begin(m.m), std::end(m.m), [](float f) { return std::isfinite(f); });
}

double largest_speed(const Cobweb& web) {
  double best = 0.0;
  for (const WebNode& n : web.nodes) best = std::max(best, static_cast<double>(vec_length(n.velocity)));
  return best;
}

const Scene& scene_of(const StatusSource& s) { return *s.driver.scene(); }

// Individuals of every insect population whose top state is `state`.
std::size_t insects_in_state(const StatusSource& s, int state) {
  std::size_t n = 0;
  for (const Creature* c : scene_of(s).insects())
    for (const CreatureInstance& i : c->instances) n += i.top_state() == state ? 1 : 0;
  return n;
}

std::string alive(const StatusSource& s, std::size_t kind) {
  return number(static_cast<double>(scene_of(s).insects()[kind]->instances.size()));
}

std::string drops_at(const StatusSource& s, DropPlace place) {
  const DropSystem& drops = scene_of(s).drops();
  int n = 0;
  for (const Drop& drop : drops.drops()) n += drops.place(drop) == place ? 1 : 0;
  return number(n);
}

std::string count(std::size_t n) { return number(static_cast<double>(n)); }

// A move of more than this many body radii in one step is a jump.
constexpr float kJumpBodies = 4.0f;

// "ants/bugs/ladybirds" of one per-kind count.
std::string per_kind(const std::vector<long>& counts) {
  std::string text;
  for (std::size_t k = 0; k < 3; ++k) {
    if (k > 0) text += '/';
    text += std::to_string(k < counts.size() ? counts[k] : 0);
  }
  return text;
}

}  // namespace

const std::vector<StatusColumn>& status_columns() {
  using S = const StatusSource&;
  static const std::vector<StatusColumn> columns{
      // Counted in whole steps: a float clock summing 1/60 s drifts within hours.
      {"time", [](S s) { return number(s.seconds, 2); }},
      {"nodes", [](S s) { return count(scene_of(s).cobweb().nodes.size()); }},
      {"links", [](S s) { return count(scene_of(s).cobweb().links.size()); }},
      {"frame", [](S s) { return count(scene_of(s).cobweb().frame_threads.size()); }},
      {"radii", [](S s) { return count(scene_of(s).cobweb().radii.size()); }},
      {"spiral", [](S s) { return count(scene_of(s).cobweb().spiral_threads.size()); }},
      {"task", [](S s) { return std::string(task_name(scene_of(s).spider().top_task())); }},
      {"anchors",
       [](S s) {
         const std::size_t frame = scene_of(s).cobweb().frame_threads.size();
         return count(frame > 0 ? frame - 1 : 0);
       }},
      {"radii_done", [](S s) { return phase_end(scene_of(s).spider().radius_phase_end); }},
      {"spiral_done", [](S s) { return phase_end(scene_of(s).spider().spiral_phase_end); }},
      {"finite", [](S s) { return std::string(s.finite_so_far ? "yes" : "NO"); }},
      {"max_speed", [](S s) { return number(largest_speed(scene_of(s).cobweb()), 3); }},
      {"ants", [](S s) { return alive(s, 0); }},
      {"bugs", [](S s) { return alive(s, 1); }},
      {"ladybirds", [](S s) { return alive(s, 2); }},
      {"walking", [](S s) { return count(insects_in_state(s, kStateMove)); }},
      {"waiting", [](S s) { return count(insects_in_state(s, kStateWait)); }},
      {"turning", [](S s) { return count(insects_in_state(s, kStateTurn)); }},
      {"flying", [](S s) { return count(insects_in_state(s, kStateFly)); }},
      {"flights", [](S s) { return number(static_cast<double>(scene_of(s).insects()[2]->flights)); }},
      {"arrived", [](S s) { return number(static_cast<double>(s.insects.arrived)); }},
      {"left", [](S s) { return number(static_cast<double>(s.insects.left)); }},
      // Per kind, ant/bug/ladybird: appearances and removals in the picture,
      // steps touching the spider or another insect in the picture.
      {"pop_in", [](S s) { return per_kind(s.insects.appeared_in_view); }},
      {"pop_out", [](S s) { return per_kind(s.insects.vanished_in_view); }},
      {"hit_spider", [](S s) { return per_kind(s.insects.touching_spider); }},
      {"hit_insect", [](S s) { return per_kind(s.insects.touching_insect); }},
      // Dew drops: where they are now, and the catches and returns so far.
      {"drops_web", [](S s) { return drops_at(s, DropPlace::OnThread); }},
      {"drops_path", [](S s) { return drops_at(s, DropPlace::OnDropPath); }},
      {"drops_fall", [](S s) { return drops_at(s, DropPlace::Falling); }},
      {"thread_catch", [](S s) { return number(static_cast<double>(scene_of(s).drops().counters().thread_catches)); }},
      {"leaf_catch", [](S s) { return number(static_cast<double>(scene_of(s).drops().counters().leaf_catches)); }},
      {"returns", [](S s) { return number(static_cast<double>(scene_of(s).drops().counters().returns)); }},
      // The process's resident size, to see memory over a long run.
      {"rss_mb", [](S) { return number(resident_megabytes(), 1); }},
  };
  return columns;
}

std::vector<std::string> status_headers() {
  std::vector<std::string> headers;
  for (const StatusColumn& c : status_columns()) headers.emplace_back(c.header);
  return headers;
}

std::vector<std::string> status_row(const StatusSource& source) {
  std::vector<std::string> cells;
  for (const StatusColumn& c : status_columns()) cells.push_back(c.value(source));
  return cells;
}

std::vector<double> StatusTable::numbers(std::string_view header) const {
  const auto at = std::find(headers.begin(), headers.end(), header);
  std::vector<double> values(rows.size(), std::nan(""));
  if (at == headers.end()) return values;
  const auto column = static_cast<std::size_t>(at - headers.begin());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (column >= rows[r].size()) continue;
    const std::string& cell = rows[r][column];
    char* end = nullptr;
    const double v = std::strtod(cell.c_str(), &end);
    if (end != cell.c_str() && *end == '\0') values[r] = v;
  }
  return values;
}

void InsectTally::step(const Scene& scene) {
  const CreatureList& kinds = scene.insects();
  alive.resize(kinds.size(), 0);
  for (std::vector<long>* counts : {&appeared_in_view, &vanished_in_view, &touching_spider, &touching_insect})
    counts->resize(kinds.size(), 0);
  last_.resize(kinds.size());
  if (!sight_)
    sight_ = std::make_shared<ForestSight>(scene_camera(0.0f, false).eye, view ? *view : scene.view_volume(),
                                           scene.forest());
  // Sight is judged only where something happens: most steps nothing does.
  const ForestSight& sight = *sight_;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const std::size_t now = kinds[k]->instances.size();
    if (now > alive[k]) arrived += static_cast<long>(now - alive[k]);
    if (now < alive[k]) left += static_cast<long>(alive[k] - now);
    alive[k] = now;

    std::map<std::uint32_t, Body> next;
    for (const CreatureInstance& one : kinds[k]->instances) {
      const Body body = kinds[k]->body(one);
      const auto before = last_[k].find(one.serial);
      if (before == last_[k].end()) {
        appeared_in_view[k] += sight.sees(body) ? 1 : 0;
      } else if (vec_distance(before->second.centre, body.centre) > kJumpBodies * body.radius) {
        vanished_in_view[k] += sight.sees(before->second) ? 1 : 0;
        appeared_in_view[k] += sight.sees(body) ? 1 : 0;
      }
      next[one.serial] = body;
    }
    for (const auto& [serial, body] : last_[k])
      if (next.find(serial) == next.end()) vanished_in_view[k] += sight.sees(body) ? 1 : 0;
    last_[k] = std::move(next);
  }

  // Overlaps, counted once per step and kind.
  const Body spider = scene.spider_body();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    bool spider_hit = false, insect_hit = false;
    for (const CreatureInstance& one : kinds[k]->instances) {
      const Body body = kinds[k]->body(one);
      if (!spider_hit && bodies_touch(body, spider)) spider_hit = sight.sees(body) || sight.sees(spider);
      for (std::size_t j = 0; j < kinds.size() && !insect_hit; ++j)
        for (const CreatureInstance& other : kinds[j]->instances) {
          if (&other == &one) continue;
          const Body b = kinds[j]->body(other);
          if (bodies_touch(body, b) && (sight.sees(body) || sight.sees(b))) {
            insect_hit = true;
            break;
          }
        }
    }
    touching_spider[k] += spider_hit ? 1 : 0;
    touching_insect[k] += insect_hit ? 1 : 0;
  }
}

bool scene_positions_finite(const Scene& scene) {
  for (const WebNode& n : scene.cobweb().nodes)
    if (!finite(n.position)) return false;
  for (const Drop& d : scene.drops().drops())
    if (!finite(d.pos_a) || !finite(d.pos_b)) return false;
  for (const SurfaceVertex& v : scene.drops().vertices())
    if (!finite(v.position) || !finite(v.normal)) return false;
  for (const Leaf& leaf : scene.leaves())
    if (!finite(leaf.direction)) return false;
  if (!finite(scene.spider().world)) return false;
  for (const Creature* c : scene.insects())
    for (const CreatureInstance& i : c->instances)
      if (!finite(i.world)) return false;
  return true;
}

}  // namespace mossvale::tool
