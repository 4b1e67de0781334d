// The music: an original ambient piece in D major, 80 seconds long, that loops
// without a seam. Every sound is written into a circular buffer (a note that
// runs past the end continues at the start), and the reverb runs twice round
// the loop so that its tail at the end feeds the beginning.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tools/gen/media.h"
#include "tools/gen/noise.h"
#include "tools/gen/ogg_vorbis.h"
#include "tools/gen/vecmath.h"

namespace mossvale::gen {

namespace {

constexpr int kRate = 44100;
constexpr float kSeconds = 80.0f;

float midi_hz(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

class Loop {
 public:
  explicit Loop(size_t n) : left(n), right(n) {}
  std::vector<float> left, right;
  size_t size() const { return left.size(); }
  void add(size_t i, float v, float pan) {  // pan -1 left .. 1 right
    i %= size();
    left[i] += v * std::sqrt(0.5f * (1 - pan));
    right[i] += v * std::sqrt(0.5f * (1 + pan));
  }
};

// Fast sine by table lookup (phase in turns).
struct SineTable {
  std::array<float, 4096> t{};
  SineTable() {
    for (size_t i = 0; i < t.size(); ++i) t[i] = std::sin(2 * kPi * float(i) / t.size());
  }
  float operator()(double phase) const {
    double f = phase - std::floor(phase);
    return t[size_t(f * t.size()) & (t.size() - 1)];
  }
};
const SineTable& sine() {
  static const SineTable table;
  return table;
}

// A soft pad voice: a few harmonics, two slightly detuned copies, slow swell.
void pad_note(Loop& loop, float start_s, float dur_s, float note, float gain, float pan) {
  const float attack = 3.0f, release = 4.0f;
  size_t start = size_t(start_s * kRate), n = size_t((dur_s + release) * kRate);
  float f = midi_hz(note);
  const float harm[5] = {1.0f, 0.35f, 0.18f, 0.08f, 0.04f};
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / kRate;
    float env = std::min(1.0f, t / attack);
    if (t > dur_s) env *= std::max(0.0f, 1 - (t - dur_s) / release);
    env = env * env * (3 - 2 * env);
    float v = 0;
    for (int h = 0; h < 5; ++h) {
      double ph = double(f) * (h + 1) * t;
      v += harm[h] * (sine()(ph * 1.0015) + sine()(ph * 0.9985 + 0.3));
    }
    float shimmer = 1 + 0.15f * std::sin(2 * kPi * 0.13f * t + note);
    loop.add(start + i, v * env * gain * shimmer * 0.5f, pan);
  }
}

// A bell-like pluck: a sine with an inharmonic partial, quick strike, long decay.
void bell_note(Loop& loop, float start_s, float note, float gain, float pan) {
  const float decay = 2.8f;
  size_t start = size_t(start_s * kRate), n = size_t(decay * 3 * kRate);
  float f = midi_hz(note);
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / kRate;
    float env = std::min(1.0f, t / 0.004f) * std::exp(-t / decay);
    float v = sine()(double(f) * t) + 0.35f * sine()(double(f) * 2.76 * t) * std::exp(-t * 1.5f) +
              0.12f * sine()(double(f) * 5.4 * t) * std::exp(-t * 4.0f);
    loop.add(start + i, v * env * gain, pan);
  }
}

// Deep soft bass: a sine and its octave, slow in and out.
void bass_note(Loop& loop, float start_s, float dur_s, float note, float gain) {
  size_t start = size_t(start_s * kRate), n = size_t((dur_s + 2) * kRate);
  float f = midi_hz(note);
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / kRate;
    float env = std::min(1.0f, t / 1.5f) * (t > dur_s ? std::max(0.0f, 1 - (t - dur_s) / 2) : 1.0f);
    float v = sine()(double(f) * t) + 0.25f * sine()(double(f) * 2 * t);
    loop.add(start + i, v * env * gain, 0);
  }
}

// Circular comb and all-pass reverb, run twice round the loop.
void reverb(std::vector<float>& x, float wet, int offset) {
  const size_t n = x.size();
  const int combs[4] = {1557 + offset, 1617 + offset, 1491 + offset, 1422 + offset};
  const float feedback = 0.86f;
  std::vector<float> out(n, 0);
  for (int d : combs) {
    std::vector<float> buf(size_t(d), 0);
    float lp = 0;
    size_t k = 0;
    for (size_t lap = 0; lap < 2; ++lap)
      for (size_t i = 0; i < n; ++i) {
        float y = buf[k];
        lp = y * 0.7f + lp * 0.3f;  // damping: highs fade faster
        buf[k] = x[i] + lp * feedback;
        if (++k == buf.size()) k = 0;
        if (lap == 1) out[i] += y * 0.25f;
      }
  }
  for (int d : {225, 556}) {
    std::vector<float> buf(size_t(d + offset / 4), 0);
    size_t k = 0;
    std::vector<float> in = out;
    for (size_t lap = 0; lap < 2; ++lap)
      for (size_t i = 0; i < n; ++i) {
        float b = buf[k];
        float y = -in[i] * 0.5f + b;
        buf[k] = in[i] + b * 0.5f;
        if (++k == buf.size()) k = 0;
        if (lap == 1) out[i] = y;
      }
  }
  for (size_t i = 0; i < n; ++i) x[i] = x[i] * (1 - wet) + out[i] * wet * 2.2f;
}

}  // namespace

StereoBuffer compose_music() {
  Loop loop(size_t(kSeconds * kRate));
  Random rnd(4711);

  // Eight chords of ten seconds: D, Bm, G, A, F#m, Em, G, Asus.
  const float chords[8][4] = {{62, 66, 69, 76},  {59, 62, 66, 73}, {55, 62, 67, 71}, {57, 61, 64, 69},
                              {54, 61, 64, 69},  {52, 59, 62, 66}, {55, 59, 62, 69}, {57, 62, 64, 69}};
  const float roots[8] = {38, 35, 31, 33, 30, 28, 31, 33};
  const float bar = kSeconds / 8;
  for (int c = 0; c < 8; ++c) {
    for (int v = 0; v < 4; ++v)
      pad_note(loop, c * bar + v * 0.15f, bar - 0.5f, chords[c][v], 0.05f, -0.6f + 0.4f * v);
    bass_note(loop, c * bar, bar - 1.0f, roots[c], 0.09f);
  }

  // Bells over the chords, from the D major pentatonic, in loose phrases.
  const float scale[] = {62, 64, 66, 69, 71, 74, 76, 78, 81, 83};
  float t = 1.0f;
  int idx = 4;
  while (t < kSeconds) {
    int chord = int(t / bar) % 8;
    int phrase = 3 + int(rnd.uniform() * 4);
    for (int k = 0; k < phrase && t < kSeconds; ++k) {
      idx = std::clamp(idx + int(rnd.uniform() * 5) - 2, 0, 9);
      float note = scale[idx];
      // Lean on the chord: step to a chord tone now and then.
      if (rnd.uniform() < 0.35f) note = chords[chord][1 + int(rnd.uniform() * 3)] + 12;
      bell_note(loop, t, note, 0.09f * rnd.range(0.6f, 1.0f), rnd.range(-0.7f, 0.7f));
      t += rnd.uniform() < 0.3f ? 0.5f : 1.0f;
    }
    t += rnd.range(2.0f, 5.0f);
  }

  // Forest air: slow, soft filtered noise swelling and fading.
  float lp_l = 0, lp_r = 0;
  for (size_t i = 0; i < 2 * loop.size(); ++i) {
    size_t k = i % loop.size();
    float s = float(k) / kRate;
    float swell = 0.5f + 0.5f * std::sin(2 * kPi * s / kSeconds * 4);
    lp_l = lp_l * 0.985f + (rnd.uniform() - 0.5f) * 0.015f;
    lp_r = lp_r * 0.985f + (rnd.uniform() - 0.5f) * 0.015f;
    if (i >= loop.size()) {
      loop.left[k] += lp_l * 0.35f * swell;
      loop.right[k] += lp_r * 0.35f * swell;
    }
  }

  reverb(loop.left, 0.35f, 0);
  reverb(loop.right, 0.35f, 23);

  float peak = 0;
  for (size_t i = 0; i < loop.size(); ++i) peak = std::max({peak, std::fabs(loop.left[i]), std::fabs(loop.right[i])});
  float g = peak > 0 ? 0.7f / peak : 1;
  StereoBuffer out;
  out.sample_rate = kRate;
  out.left.resize(loop.size());
  out.right.resize(loop.size());
  for (size_t i = 0; i < loop.size(); ++i) {
    out.left[i] = loop.left[i] * g;
    out.right[i] = loop.right[i] * g;
  }
  return out;
}

void make_music(MediaSet& media) { media.add("resources/SOUND_468.ogg", encode_ogg_vorbis(compose_music(), 0.3f)); }

}  // namespace mossvale::gen
