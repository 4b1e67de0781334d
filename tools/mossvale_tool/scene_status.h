#pragma once
// What the scene command reports: the columns of its status lines, the
// table of lines kept for the chart, and the check that every position in
// the scene is still a finite number.
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/forest_sight.h"
#include "shell/scene_driver.h"

namespace mossvale::tool {

// Insects that came into the scene and left it so far, from the numbers
// alive seen after every step (the scene keeps no such count). Per kind of
// insect (ant, bug, ladybird) also what a viewer should never see, judged
// by the scene's view volume (the widest picture) and the bark in front: an
// individual appearing or vanishing inside the picture (a jump of more than
// a few body sizes in one step counts as both, at its two ends), and steps
// in which an individual in the picture overlaps the spider's body or
// another insect's.
struct InsectTally {
  long arrived = 0;
  long left = 0;
  std::vector<std::size_t> alive;  // per kind, after the last step seen
  std::vector<long> appeared_in_view, vanished_in_view, touching_spider, touching_insect;
  // The picture judged by; unset: the scene's own view volume.
  std::optional<ViewVolume> view;
  // Where each counted event is told as it happens (one line each: what, who,
  // where, doing what); null: nowhere. A contact is told when it begins.
  std::FILE* events = nullptr;
  double seconds = 0.0;  // the run's time, for the events' lines

  void step(const Scene& scene);
  // One line for every insect alive: who, where, on which path, doing what.
  void tell_everyone(const Scene& scene) const;

 private:
  // Who touches whom: kind and serial of both (kind 3, serial 0: the spider).
  using Contact = std::array<std::uint32_t, 4>;
  void tell(const char* what, const Scene& scene, std::size_t kind, const CreatureInstance& one,
            const Body& body) const;
  void tell_contact(const Scene& scene, std::size_t kind, const CreatureInstance& one, std::size_t other_kind,
                    const CreatureInstance* other) const;

  std::vector<std::map<std::uint32_t, Body>> last_;  // per kind, by serial: the body after the last step
  std::set<Contact> contacts_;                       // in sight after the last step
  std::vector<std::map<std::uint32_t, std::string>> last_said_;  // per kind, by serial: told with events only
  std::shared_ptr<const ForestSight> sight_;  // made at the first step
};

// The state a status line reads besides the scene itself.
struct StatusSource {
  const SceneDriver& driver;
  double seconds = 0.0;       // simulated time of the run: steps times the step
  bool finite_so_far = true;  // every position finite at every step until now
  InsectTally insects;
};

struct StatusColumn {
  const char* header;
  std::function<std::string(const StatusSource&)> value;
};

// The columns, in the order they are printed.
const std::vector<StatusColumn>& status_columns();

// The status lines of one run.
struct StatusTable {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;

  // A column's cells as numbers; not-a-number for cells that are not a
  // number and for every cell when there is no such column.
  std::vector<double> numbers(std::string_view header) const;
};

// The headers and the row of the scene as it is now.
std::vector<std::string> status_headers();
std::vector<std::string> status_row(const StatusSource& source);

// Every node of the web (with the spider's, the drops' and the leaves'),
// every drop and its surface, the spider and every insect are at finite
// positions.
bool scene_positions_finite(const Scene& scene);

}  // namespace mossvale::tool
