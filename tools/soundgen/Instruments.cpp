/*
 * Computes notes sample by sample and brings finished sounds to a target loudness. An instrument
 * turns the start time into a frame index, shapes its oscillator or noise with a level curve and
 * adds it to circular buses, so a release past the loop's end lands at its start. Most split their
 * signal between a dry and a wet bus, so that an echo can be made from the wet one alone. Start
 * times must not be negative, as they become unsigned indexes.
 */
#include "Instruments.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

// Attack, then held, then a release after `length`.
double envelope(double t, double length, double attack, double release) {
  if (t < 0) return 0;
  double e = t < attack ? t / attack : 1.0;
  // The release multiplies the attack instead of replacing it, so a note let go during its attack
  // has no jump. The smoothing flattens both ends of a ramp: 0.25 becomes about 0.156.
  if (t > length) e *= std::max(0.0, 1 - (t - length) / release);
  return e * e * (3 - 2 * e) * (e > 0);  // smoothed
}

// Two voices sit 6 cents below and above the note, one on each side, and drift against each other:
// at 440 Hz they beat about three times a second.
void pad(Bus& wet, Bus& dry, const Note& n) {
  const double attack = 0.5, release = 1.2, total = n.length + release;
  const auto frames = static_cast<std::size_t>(total * RATE);
  const auto at = static_cast<std::size_t>(n.start * RATE);
  for (int voice = 0; voice < 2; ++voice) {
    const double f = n.freq * std::pow(2.0, (voice ? 6 : -6) / 1200.0);
    const double pan = voice ? 0.78 : 0.22;
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = double(i) / RATE;
      double v = 0;
      for (int h = 1; h <= 7; ++h) v += std::sin(TAU * f * h * t + h * 0.7) / std::pow(h, 1.8);
      v *= envelope(t, n.length, attack, release) * n.velocity * 0.05;
      wet.add(at + i, v * 0.6, pan);
      dry.add(at + i, v * 0.4, pan);
    }
  }
}

// Nearly all of it goes to the dry bus, which keeps the low end out of the echo. A held note sinks
// towards 65 % of its first level.
void bass(Bus& wet, Bus& dry, const Note& n) {
  const double release = 0.12, total = n.length + release;
  const auto frames = static_cast<std::size_t>(total * RATE);
  const auto at = static_cast<std::size_t>(n.start * RATE);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / RATE;
    const double w = TAU * n.freq * t;
    double v = std::sin(w) + 0.35 * std::sin(2 * w) + 0.12 * std::sin(3 * w);
    v *= envelope(t, n.length, 0.012, release) * (0.65 + 0.35 * std::exp(-t / 0.35)) * n.velocity * 0.2;
    dry.add(at + i, v * 0.9, 0.5);
    wet.add(at + i, v * 0.1, 0.5);
  }
}

// A soft electric piano: a sine modulating a sine, the modulation dying away.
void keys(Bus& wet, Bus& dry, const Note& n, double pan) {
  const double release = 0.3, total = n.length + release;
  const auto frames = static_cast<std::size_t>(total * RATE);
  const auto at = static_cast<std::size_t>(n.start * RATE);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / RATE;
    // The modulation depth falls from 1.65 at the strike towards 0.25, so a bright start turns
    // mellow.
    const double index = 1.4 * std::exp(-t / 0.25) + 0.25;
    double v = std::sin(TAU * n.freq * t + index * std::sin(TAU * n.freq * t));
    v *= envelope(t, n.length, 0.006, release) * std::exp(-t / 1.4) * n.velocity * 0.06;
    dry.add(at + i, v * 0.55, pan);
    wet.add(at + i, v * 0.45, pan);
  }
}

// Only the flute draws from `breath`, so bell notes leave that shared sequence where it was.
void lead(Bus& wet, Bus& dry, const Note& n, bool flute, Noise& breath) {
  const double release = flute ? 0.18 : 0.35, total = n.length + release;
  const auto frames = static_cast<std::size_t>(total * RATE);
  const auto at = static_cast<std::size_t>(n.start * RATE);
  double phase = 0, lp = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / RATE;
    // The vibrato waits 0.25 s, is full at 0.55 s and then bends the pitch by 0.4 %, about 7
    // cents. Because the phase is summed step by step, the changing pitch causes no clicks.
    const double vib = 1 + 0.004 * std::min(1.0, std::max(0.0, (t - 0.25) / 0.3)) * std::sin(TAU * 5.1 * t);
    phase += TAU * n.freq * vib / RATE;
    double v;
    if (flute) {
      lp += 0.08 * (breath.next() - lp);
      v = std::sin(phase) + 0.18 * std::sin(2 * phase) + 0.05 * std::sin(3 * phase) + 0.25 * lp;
      v *= envelope(t, n.length, 0.07, release) * 0.11;
    } else {
      const double index = 0.9 * std::exp(-t / 0.15);
      v = std::sin(phase + index * std::sin(2 * phase)) + 0.12 * std::sin(3 * phase);
      v *= envelope(t, n.length, 0.012, release) * (0.7 + 0.3 * std::exp(-t / 0.3)) * 0.12;
    }
    v *= n.velocity;
    dry.add(at + i, v * 0.6, 0.58);
    wet.add(at + i, v * 0.4, 0.58);
  }
}

void kick(Bus& dry, double start, double velocity) {
  const auto at = static_cast<std::size_t>(start * RATE);
  double phase = 0;
  for (std::size_t i = 0; i < RATE * 4 / 10; ++i) {
    const double t = double(i) / RATE;
    // The pitch drops from 116 Hz towards 46 Hz within the first tenths of a second.
    phase += TAU * (46 + 70 * std::exp(-t / 0.035)) / RATE;
    const double v = std::sin(phase) * std::exp(-t / 0.16) * std::min(1.0, t / 0.002) * velocity * 0.3;
    dry.add(at + i, v, 0.5);
  }
}

void shaker(Bus& wet, Bus& dry, double start, double velocity, Noise& noise) {
  const auto at = static_cast<std::size_t>(start * RATE);
  double prev = 0, hp = 0;
  // Each hit lasts 80 ms and takes 3528 new values from the shared noise, so no two hits use the
  // same stretch of it.
  for (std::size_t i = 0; i < RATE * 8 / 100; ++i) {
    const double t = double(i) / RATE;
    const double x = noise.next();
    hp = 0.7 * (hp + x - prev);  // high-pass: the hiss without its body
    prev = x;
    const double v = hp * std::exp(-t / 0.022) * std::min(1.0, t / 0.004) * velocity * 0.035;
    dry.add(at + i, v * 0.8, 0.68);
    wet.add(at + i, v * 0.2, 0.68);
  }
}

// A plate-like echo (parallel combs into all-passes, after Schroeder and
// Moorer), run over the loop twice so the tail of its end rings over its start.
void reverb(const Bus& in, Bus& out, double amount) {
  const std::size_t n = in.l.size();
  for (int side = 0; side < 2; ++side) {
    const std::vector<float>& x = side ? in.r : in.l;
    std::vector<float>& y = side ? out.r : out.l;
    // The right side's delay lines are 23 samples longer, which makes the two echoes differ and
    // sound wide.
    const int spread = side ? 23 : 0;
    std::vector<std::vector<float>> comb;
    std::vector<std::size_t> ci;
    std::vector<double> cstore;
    for (int d : {1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116}) comb.emplace_back(d + spread, 0.f);
    ci.assign(comb.size(), 0);
    cstore.assign(comb.size(), 0);
    std::vector<std::vector<float>> ap;
    std::vector<std::size_t> ai;
    for (int d : {556, 441, 341, 225}) ap.emplace_back(d + spread, 0.f);
    ai.assign(ap.size(), 0);
    for (std::size_t k = 0; k < 2 * n; ++k) {
      const double input = x[k % n] * 0.015;
      double acc = 0;
      for (std::size_t c = 0; c < comb.size(); ++c) {
        const double o = comb[c][ci[c]];
        cstore[c] = o * 0.75 + cstore[c] * 0.25;  // damping
        // The feedback is below 1, so the echo dies away, and the low-pass in `cstore` makes high
        // tones die first.
        comb[c][ci[c]] = static_cast<float>(input + cstore[c] * 0.86);
        ci[c] = (ci[c] + 1) % comb[c].size();
        acc += o;
      }
      for (std::size_t a = 0; a < ap.size(); ++a) {
        const double b = ap[a][ai[a]];
        ap[a][ai[a]] = static_cast<float>(acc + b * 0.5);
        acc = b - acc;
        ai[a] = (ai[a] + 1) % ap[a].size();
      }
      // The first pass only fills the delay lines. The slowest comb needs roughly 1.6 s to fall by
      // 60 dB, so for longer loops one such pass is enough.
      if (k >= n) y[k - n] += static_cast<float>(acc * amount);
    }
  }
}

void normalise(Audio& a, double lufs) {
  // A sound measured 6 dB too quiet gets a gain of about 2. Silence stays silent, since the
  // loudness floor keeps the gain finite.
  const double gain = std::pow(10.0, (lufs - integratedLoudness(a)) / 20);
  for (auto& ch : a.channels)
    for (float& v : ch) v = static_cast<float>(v * gain);
}

// As normalise, with the peaks rounded off below `ceilingDb` (a soft limiter)
// where the loudness asks for more than the headroom gives.
void normaliseLimited(Audio& a, double lufs, double ceilingDb) {
  const double ceiling = std::pow(10.0, ceilingDb / 20);
  for (int round = 0; round < 12; ++round) {
    // Limiting lowers the loudness, so the sound is measured and raised again each round. If
    // twelve rounds do not suffice, the limiter has the last word: peaks stay under the ceiling
    // and the loudness may end a little short.
    normalise(a, lufs);
    if (peakDbfs(a) <= ceilingDb + 0.05) return;
    for (auto& ch : a.channels)
      for (float& v : ch) v = static_cast<float>(ceiling * std::tanh(v / ceiling));
  }
}

}  // namespace soundgen
