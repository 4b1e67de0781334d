// Frame animation: the animation-set table, playback state and the sampling
// of keys into the target frames' local matrices.
#include <cmath>

#include "device/math/matrix_builders.h"
#include "models/model.h"

namespace mossvale {
namespace {

// Key search: key 2 is the first key later than t, key 1 the one before it
// (both the first key when key 2 is the first, both the last key when no key
// is later). f is the fraction of the way from key 1 to key 2.
template <typename K>
void find_keys(const std::vector<K>& keys, float t, const K*& k1, const K*& k2, float& f) {
  std::size_t i2 = keys.size();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (static_cast<float>(keys[i].time) > t) {
      i2 = i;
      break;
    }
  }
  if (i2 == keys.size()) {
    k1 = k2 = &keys.back();
  } else {
    k2 = &keys[i2];
    k1 = &keys[i2 == 0 ? 0 : i2 - 1];
  }
  const float t1 = static_cast<float>(k1->time);
  const float t2 = static_cast<float>(k2->time);
  f = t1 == t2 ? 0.0f : (t - t1) / (t2 - t1);
}

// The time within the wrap period; a negative length wraps each key kind at
// its own last key, and a period of 0 does not wrap at all.
template <typename K>
float wrapped(float time, float length, const std::vector<K>& keys) {
  float period = length;
  if (length < 0.0f) period = static_cast<float>(keys.back().time);
  if (period == 0.0f) return time;
  return std::fmod(time, period);
}

Vec3 lerp(const Vec3& a, const Vec3& b, float f) { return a + (b - a) * f; }

}  // namespace

void sample_animation(ModelFrame& a, float time, float length) {
  if (!a.target) return;
  if (!a.matrix_keys.empty()) {
    const MatrixKey *k1, *k2;
    float f;
    find_keys(a.matrix_keys, wrapped(time, length, a.matrix_keys), k1, k2, f);
    a.target->local = f > 0.5f ? k2->value : k1->value;
    return;
  }
  Matrix4 m;
  bool any = false;
  if (!a.scale_keys.empty()) {
    const VectorKey *k1, *k2;
    float f;
    find_keys(a.scale_keys, wrapped(time, length, a.scale_keys), k1, k2, f);
    const Vec3 s = lerp(k1->value, k2->value, f);
    m = m * matrix_scaling(s.x, s.y, s.z);
    any = true;
  }
  if (!a.rotation_keys.empty()) {
    const QuaternionKey *k1, *k2;
    float f;
    find_keys(a.rotation_keys, wrapped(time, length, a.rotation_keys), k1, k2, f);
    const Quaternion q = quaternion_slerp(quaternion_conjugate(k1->value), quaternion_conjugate(k2->value), f);
    m = m * matrix_rotation_quaternion(q);
    any = true;
  }
  if (!a.position_keys.empty()) {
    const VectorKey *k1, *k2;
    float f;
    find_keys(a.position_keys, wrapped(time, length, a.position_keys), k1, k2, f);
    m = m * matrix_translation(lerp(k1->value, k2->value, f));
    any = true;
  } else {
    const Matrix4& i = a.target->initial;
    m = m * matrix_translation(i(3, 0), i(3, 1), i(3, 2));
  }
  if (any) a.target->local = m;
}

void Model::build_animation_sets() {
  sets_.clear();
  if (!current_) return;
  for (ModelFrame* f = current_->root->first_child.get(); f; f = f->next_sibling.get()) {
    if (!f->is_animation) continue;
    AnimationSetEntry entry;
    entry.set = f;
    for (ModelFrame* a = f->first_child.get(); a; a = a->next_sibling.get()) {
      if (!a->matrix_keys.empty()) entry.length = std::max(entry.length, static_cast<float>(a->matrix_keys.back().time));
      if (!a->rotation_keys.empty()) entry.length = std::max(entry.length, static_cast<float>(a->rotation_keys.back().time));
    }
    sets_.push_back(entry);
  }
}

const std::string* Model::animation_name(int index) const {
  if (index < 0 || index >= animation_count() || !sets_[index].set->name) return nullptr;
  return &*sets_[index].set->name;
}

int Model::find_animation(std::string_view name) const {
  for (int i = 0; i < animation_count(); ++i)
    if (sets_[i].set->has_name(name)) return i;
  return -1;
}

float Model::animation_length(int index) const {
  if (index < 0 || index >= animation_count()) return 0.0f;
  return sets_[index].length;
}

void Model::enable_animation(int index, bool on) {
  if (index < 0 || index >= animation_count()) return;
  for (ModelFrame* a = sets_[index].set->first_child.get(); a; a = a->next_sibling.get())
    if (a->is_animation) a->enabled = on;
}

void Model::play(const AnimationState& state) {
  state_ = state;
  if (state_.index < 0) return;
  enable_animation(state_.index, true);
  for (int j = 0; j < animation_count(); ++j)
    if (j != state_.index) enable_animation(j, false);
}

bool advance_animation_state(AnimationState& state, float dt, float ticks_per_second) {
  if (state.index < 0) return false;
  const float old = state.time;
  state.time = static_cast<float>(static_cast<double>(state.time) +
                                  static_cast<double>(dt) * ticks_per_second);
  if (state.time > 1e15f) state.time = 0.0f;
  // A length of 0 has no period: no wrap and no loop counting.
  if (state.length != 0.0f && std::fmod(old, state.length) > std::fmod(state.time, state.length)) {
    state.loops_left -= 1;
    if (state.loops_left <= 0) {
      state.index = -1;
      return false;
    }
  }
  return true;
}

void Model::advance(float dt) {
  if (!advance_animation_state(state_, dt, ticks_per_second())) return;
  for (auto& file : files_) {
    file->current_time = state_.time;
    for (ModelFrame* a = file->first_animation; a; a = a->next_animation)
      if (a->enabled) sample_animation(*a, state_.time, state_.length);
  }
}

}  // namespace mossvale
