#pragma once
// The three insect populations on the branch. They differ in their settings
// and in when individuals appear, which path they walk and, for the ladybird,
// where they fly afterwards.
#include "creatures/creature.h"

namespace mossvale {

// Up to three ants walk any free path from one end to the other.
class Ant : public Creature {
 public:
  Ant();
  void step(float dt) override;
};

// One bug now and then, on any free path but path 0.
class Bug : public Creature {
 public:
  Bug();
  void step(float dt) override;
};

// One ladybird that walks a little and flies off.
class Ladybird : public Creature {
 public:
  Ladybird();
  void step(float dt) override;
  void plan_trip(CreatureInstance& instance);
  // A walking, waiting or turning individual with the spider near takes off:
  // its walk ends and the trip's flights begin at once (a trip without one
  // flies up and away from the spider); true when it does.
  bool take_off_from_spider(CreatureInstance& instance);
  // An idle individual a viewer can see flies on, the way it was going (or
  // the shortest way out), to a point out of sight; true when it does.
  bool fly_out_of_sight(CreatureInstance& instance);
  // Flights added so that no ladybird ends its trip in sight (for the status tools).
  std::int32_t flights_out_of_sight = 0;
};

// A point out of sight, near `from`, best in the direction `towards`: the
// first point along one of a fan of directions round it whose sphere of
// `radius` the view cannot see. `from` when there is none within reach.
Vec3 way_out_of_sight(const ViewVolume& view, const Vec3& from, const Vec3& towards, float radius);

// Display radii against the forest model's bounding radius R.
inline constexpr float kAntRadiusDivisor = 50.0f;
inline constexpr float kBugRadiusDivisor = 35.0f;
inline constexpr float kLadybirdRadiusDivisor = 45.0f;

}  // namespace mossvale
