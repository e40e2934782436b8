#pragma once
// The music's instruments and the mastering of the sounds: each instrument
// adds its notes into a stereo bus; the reverb and the loudness steps finish a
// sound. Everything is computed, so the same sources give the same samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Synth.h"

namespace soundgen {

constexpr double TAU = 2 * M_PI;

// A fixed random sequence (xorshift64*), the same on every machine.
struct Noise {
  std::uint64_t s;
  explicit Noise(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double next() {  // uniform in [-1, 1)
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) / 4503599627370496.0 - 1.0;
  }
};

struct Bus {  // stereo, circular: what rings past the end sounds at the start
  std::vector<float> l, r;
  explicit Bus(std::size_t n) : l(n, 0), r(n, 0) {}
  void add(std::size_t i, double v, double pan) {  // pan 0 left .. 1 right
    i %= l.size();
    l[i] += static_cast<float>(v * std::cos(pan * M_PI / 2));
    r[i] += static_cast<float>(v * std::sin(pan * M_PI / 2));
  }
};

struct Note {
  double start;     // seconds
  double length;    // seconds held
  double freq;      // Hz
  double velocity;  // 0..1
};

// Attack, then held, then a release after `length`.
double envelope(double t, double length, double attack, double release);

void pad(Bus& wet, Bus& dry, const Note& n);

void bass(Bus& wet, Bus& dry, const Note& n);

// A soft electric piano: a sine modulating a sine, the modulation dying away.
void keys(Bus& wet, Bus& dry, const Note& n, double pan);

void lead(Bus& wet, Bus& dry, const Note& n, bool flute, Noise& breath);

void kick(Bus& dry, double start, double velocity);

void shaker(Bus& wet, Bus& dry, double start, double velocity, Noise& noise);

// A plate-like echo (parallel combs into all-passes, after Schroeder and
// Moorer), run over the loop twice so the tail of its end rings over its start.
void reverb(const Bus& in, Bus& out, double amount);

void normalise(Audio& a, double lufs);

// As normalise, with the peaks rounded off below `ceilingDb` (a soft limiter)
// where the loudness asks for more than the headroom gives.
void normaliseLimited(Audio& a, double lufs, double ceilingDb);

}  // namespace soundgen
