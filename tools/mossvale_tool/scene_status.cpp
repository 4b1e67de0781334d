/*
 * Reports the running scene as rows of text cells and watches the insects from step to step.
 * status_columns holds one named lambda per column that reads a StatusSource. status_headers and
 * status_row walk that same list, so headers and cells always line up, and StatusTable::numbers
 * reads a column back as numbers by its header. InsectTally::step, called once per simulated step,
 * compares each insect with its body a step before. It counts arrivals, departures, appearances
 * and vanishings in sight, and contacts with the spider or other insects, and writes event lines
 * when an events stream is set. scene_positions_finite checks the scene's positions for NaN or
 * infinity.
 */
#include "tools/mossvale_tool/scene_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "device/math/geometry.h"
#include "tools/mossvale_tool/resident_size.h"

namespace mossvale::tool {
namespace {

// Fixed decimals with rounding: 12.345 with 1 decimal gives "12.3", and with the default of 0
// gives "12".
std::string number(double v, int decimals = 0) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Simulated seconds since the spider's placement at which a phase ended; "-" while it runs.
std::string phase_end(float seconds) { return seconds < 0.0f ? std::string("-") : number(seconds, 1); }

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every element of the matrix must be finite.
bool finite(const Matrix4& m) {
  return std::all_of(std::begin(m.m), std::end(m.m), [](float f) { return std::isfinite(f); });
}

// The fastest web node's speed, or 0 for a web without nodes.
double largest_speed(const Cobweb& web) {
  double best = 0.0;
  for (const WebNode& n : web.nodes) best = std::max(best, static_cast<double>(vec_length(n.velocity)));
  return best;
}

// Dereferences the driver's scene, so every column needs a loaded scene.
const Scene& scene_of(const StatusSource& s) { return *s.driver.scene(); }

// Individuals of every insect population whose top state is `state`.
std::size_t insects_in_state(const StatusSource& s, int state) {
  // Sums over all insect populations, not one kind.
  std::size_t n = 0;
  for (const Creature* c : scene_of(s).insects())
    for (const CreatureInstance& i : c->instances) n += i.top_state() == state ? 1 : 0;
  return n;
}

// Kind index 0 is ants, 1 bugs and 2 ladybirds, as the columns below use it.
std::string alive(const StatusSource& s, std::size_t kind) {
  return number(static_cast<double>(scene_of(s).insects()[kind]->instances.size()));
}

// Counts drops by the place the drop system gives each one now, not by anything kept over time.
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
  // Always three fields, with missing kinds as 0: counts {2, 5} give "2/5/0"; kinds past the third
  // are left out.
  std::string text;
  for (std::size_t k = 0; k < 3; ++k) {
    if (k > 0) text += '/';
    text += std::to_string(k < counts.size() ? counts[k] : 0);
  }
  return text;
}

// Index 3 is the spider, matching the kind 3 that InsectTally::step passes for spider contacts.
constexpr const char* kKindNames[] = {"ant", "bug", "ladybird", "spider"};

// Any state not listed, including unknown values, reads "idle".
const char* state_name(int state) {
  switch (state) {
    case kStateFly: return "fly";
    case kStateTurn: return "turn";
    case kStateMove: return "move";
    case kStateWait: return "wait";
    default: return "idle";
  }
}

// "ant 12 at (x, y, z) path 3 t 0.412 move heading (x, y, z)" (heading in world space).
std::string describe(const Creature& creature, std::size_t kind, const CreatureInstance& one) {
  // The heading is turned into world space by the rotation part of the instance's path matrix; the
  // text is cut off at 255 characters.
  const Body body = creature.body(one);
  const Vec3 h = transform_point(one.heading, rotation_part(creature.path_matrix(one)));
  char text[256];
  std::snprintf(text, sizeof text, "%s %u at (%.1f, %.1f, %.1f) path %d t %.3f %s%s heading (%.2f, %.2f, %.2f)",
                kKindNames[kind], one.serial, body.centre.x, body.centre.y, body.centre.z, one.path_index, one.t,
                state_name(one.top_state()), one.hurried ? " hurried" : "", h.x, h.y, h.z);
  return text;
}

}  // namespace

void InsectTally::tell(const char* what, const Scene& scene, std::size_t kind, const CreatureInstance& one,
                       const Body& body) const {
  // Each tell function writes nothing without an events stream, so event lines are optional.
  if (events == nullptr) return;
  std::fprintf(events, "%.2f s: %s in sight: %s (body at %.1f, %.1f, %.1f)\n", seconds, what,
               describe(*scene.insects()[kind], kind, one).c_str(), body.centre.x, body.centre.y, body.centre.z);
}

void InsectTally::tell_everyone(const Scene& scene) const {
  if (events == nullptr) return;
  const CreatureList& kinds = scene.insects();
  for (std::size_t k = 0; k < kinds.size(); ++k)
    for (const CreatureInstance& one : kinds[k]->instances)
      std::fprintf(events, "%.2f s: alive: %s\n", seconds, describe(*kinds[k], k, one).c_str());
}

void InsectTally::tell_contact(const Scene& scene, std::size_t kind, const CreatureInstance& one,
                               std::size_t other_kind, const CreatureInstance* other) const {
  if (events == nullptr) return;
  const Body a = scene.insects()[kind]->body(one);
  // With no other insect, the second body is the spider's, described only by its position.
  const Body b = other != nullptr ? scene.insects()[other_kind]->body(*other) : scene.spider_body();
  const std::string second = other != nullptr ? describe(*scene.insects()[other_kind], other_kind, *other)
                                              : "spider at (" + std::to_string(b.centre.x) + ", " +
                                                    std::to_string(b.centre.y) + ", " + std::to_string(b.centre.z) + ")";
  // The overlap is the summed radii minus the distance between centres: radii 1 and 1.5 at
  // distance 2 give 0.50.
  std::fprintf(events, "%.2f s: contact in sight, overlap %.2f: %s / %s\n", seconds,
               a.radius + b.radius - vec_distance(a.centre, b.centre), describe(*scene.insects()[kind], kind, one).c_str(),
               second.c_str());
}

// The list is built once and shared; its order fixes the order of headers and cells, and the chart
// finds columns by header name.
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
         // Frame threads less one, and 0 when there are none, rather than wrapping around below
         // zero.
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

// Walks the same list as status_row, so each header sits above its cell.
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

// One value per row, NaN where the header is missing, the row is short or the cell is not wholly a
// number. For example "-" from an unfinished phase, "yes", or an empty cell all give NaN, while
// "12.5" gives 12.5.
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

// Growing the vectors keeps earlier counts, so counters run over the whole run. The sight is built
// on the first call, from the given view or the scene's view volume at that moment, and kept for
// every later step.
void InsectTally::step(const Scene& scene) {
  const CreatureList& kinds = scene.insects();
  alive.resize(kinds.size(), 0);
  for (std::vector<long>* counts : {&appeared_in_view, &vanished_in_view, &touching_spider, &touching_insect})
    counts->resize(kinds.size(), 0);
  last_.resize(kinds.size());
  last_said_.resize(kinds.size());
  if (!sight_)
    sight_ = std::make_shared<ForestSight>(scene_camera(0.0f, false).eye, view ? *view : scene.view_volume(),
                                           scene.forest());
  // Sight is judged only where something happens: most steps nothing does.
  const ForestSight& sight = *sight_;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    // Only the net change in a population's size counts: one arriving and one leaving in the same
    // step changes neither total.
    const std::size_t now = kinds[k]->instances.size();
    if (now > alive[k]) arrived += static_cast<long>(now - alive[k]);
    if (now < alive[k]) left += static_cast<long>(alive[k] - now);
    alive[k] = now;

    std::map<std::uint32_t, Body> next;
    for (const CreatureInstance& one : kinds[k]->instances) {
      const Body body = kinds[k]->body(one);
      const auto before = last_[k].find(one.serial);
      // A serial not seen in the previous step is new; it counts as an appearance only when its
      // body is in sight.
      if (before == last_[k].end()) {
        if (sight.sees(body)) {
          ++appeared_in_view[k];
          tell("appeared", scene, k, one, body);
        }
      } else if (vec_distance(before->second.centre, body.centre) > kJumpBodies * body.radius) {
        if (sight.sees(before->second)) {
          ++vanished_in_view[k];
          tell("jumped away", scene, k, one, before->second);
        }
        if (sight.sees(body)) {
          ++appeared_in_view[k];
          tell("jumped to", scene, k, one, body);
        }
      }
      next[one.serial] = body;
    }
    // A serial present last step but gone now vanished; its last body decides whether that was in
    // sight, and its last description tells what it was doing.
    for (const auto& [serial, body] : last_[k])
      if (next.find(serial) == next.end() && sight.sees(body)) {
        ++vanished_in_view[k];
        if (events != nullptr) {
          const auto said = last_said_[k].find(serial);
          std::fprintf(events, "%.2f s: vanished in sight: %s %u (body at %.1f, %.1f, %.1f), a step before: %s\n",
                       seconds, kKindNames[k], serial, body.centre.x, body.centre.y, body.centre.z,
                       said != last_said_[k].end() ? said->second.c_str() : "-");
        }
      }
    last_[k] = std::move(next);
    // What each was doing, for telling about one that is gone by the next step.
    if (events != nullptr) {
      last_said_[k].clear();
      for (const CreatureInstance& one : kinds[k]->instances) last_said_[k][one.serial] = describe(*kinds[k], k, one);
    }
  }

  // Overlaps, counted once per step and kind (every pair is looked at, so
  // that each contact can be told when it begins).
  const Body spider = scene.spider_body();
  // This step's contacts are compared with the previous step's set, so a contact lasting many
  // steps is told only on the step it begins.
  std::set<Contact> contacts;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    bool spider_hit = false, insect_hit = false;
    for (const CreatureInstance& one : kinds[k]->instances) {
      const Body body = kinds[k]->body(one);
      // A contact counts when either body is in sight; kind 3 with serial 0 marks the spider in
      // the contact key.
      if (bodies_touch(body, spider) && (sight.sees(body) || sight.sees(spider))) {
        spider_hit = true;
        const Contact c{static_cast<std::uint32_t>(k), one.serial, 3, 0};
        if (contacts_.count(c) == 0) tell_contact(scene, k, one, 3, nullptr);
        contacts.insert(c);
      }
      for (std::size_t j = 0; j < kinds.size(); ++j)
        for (const CreatureInstance& other : kinds[j]->instances) {
          // Instances are compared by address, so an insect never touches itself while two with
          // equal serials in different kinds still can.
          if (&other == &one) continue;
          const Body b = kinds[j]->body(other);
          if (!bodies_touch(body, b) || !(sight.sees(body) || sight.sees(b))) continue;
          // insect_hit is set before the ordering test, so a contact raises touching_insect for
          // both kinds involved, even though the pair is told and stored only once.
          insect_hit = true;
          const Contact c{static_cast<std::uint32_t>(k), one.serial, static_cast<std::uint32_t>(j), other.serial};
          // Each pair is told once, from the side of the first kind.
          if (j > k || (j == k && other.serial > one.serial)) {
            if (contacts_.count(c) == 0) tell_contact(scene, k, one, j, &other);
            contacts.insert(c);
          }
        }
    }
    // Each kind adds at most 1 per step, however many of its insects touch something.
    touching_spider[k] += spider_hit ? 1 : 0;
    touching_insect[k] += insect_hit ? 1 : 0;
  }
  contacts_ = std::move(contacts);
}

// Returns false at the first non-finite value among web nodes, drops, drop surface vertices, leaf
// directions, and the spider's and insects' world matrices.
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
