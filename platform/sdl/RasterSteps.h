#pragma once
// The steps art is rasterised at: a bitmap made at one on-screen scale and
// angle serves every graphic within the same steps.
//   - scale: 16 steps an octave (about 4.4 %), from 1/64 to 64 times; a
//     smaller change only stretches the bitmap;
//   - angle: half a degree.
#include <algorithm>
#include <cmath>

#include "../Geometry.h"

namespace ts::steps {

constexpr int SCALE_STEPS_PER_OCTAVE = 16;
constexpr int MIN_SCALE_STEP = -6 * SCALE_STEPS_PER_OCTAVE;  // 1/64
constexpr int MAX_SCALE_STEP = 6 * SCALE_STEPS_PER_OCTAVE;   // 64x
constexpr double TURN_STEP = 0.5;                            // degrees between the angles art is rasterised at
constexpr int TURN_STEPS = 720;                              // 360 / TURN_STEP

inline int scaleStep(double s) {
  const int q = static_cast<int>(std::lround(std::log2(s) * SCALE_STEPS_PER_OCTAVE));
  return std::clamp(q, MIN_SCALE_STEP, MAX_SCALE_STEP);
}

inline int turnStep(double degrees) {
  const int q = static_cast<int>(std::lround(degrees / TURN_STEP)) % TURN_STEPS;
  return q < 0 ? q + TURN_STEPS : q;
}

// The on-screen scale along the graphic's own axes: m = R(angle) * diag(sx, sy)
// (a shear from non-uniform parents is not kept). sy < 0 is a mirror image.
struct ScreenPose {
  double sx = 0, sy = 0, angle = 0;
};
inline ScreenPose poseOf(const Matrix& m) {
  ScreenPose p;
  p.sx = std::hypot(m.a, m.b);
  if (p.sx == 0) return p;
  p.sy = (m.a * m.d - m.b * m.c) / p.sx;
  p.angle = std::atan2(m.b, m.a) * 180.0 / M_PI;
  return p;
}

}  // namespace ts::steps
