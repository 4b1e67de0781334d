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
};

// Display radii against the forest model's bounding radius R.
inline constexpr float kAntRadiusDivisor = 50.0f;
inline constexpr float kBugRadiusDivisor = 35.0f;
inline constexpr float kLadybirdRadiusDivisor = 45.0f;

}  // namespace mossvale
