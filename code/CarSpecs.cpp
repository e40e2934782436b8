#include "CarSpecs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "../platform/Graphic.h"
#include "../platform/Signal.h"
#include "Car.h"

namespace {

constexpr double PX = 30;               // art pixels per metre
constexpr double TIME_STEP = 1 / 30.0;  // one world step
constexpr double HULL_DAMPING = 1, FRONT_WHEEL_DAMPING = 10;

}  // namespace

CarSpecs carSpecs(int model) {
  CarSpecs s;
  auto car = ts::Graphic::create(Car::HULL_NAME);
  ts::Graphic* actor = car->child("actor");
  if (!actor || model < 1 || model > actor->totalFrames()) return s;
  actor->gotoAndStop(model);
  // The hull: its outline's size and area (density 1, so its mass).
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, area = 0;
  double px[8], py[8];
  for (int k = 1; k <= 8; ++k) {
    const ts::Graphic* p = actor->child(std::string("p").append(std::to_string(k)));
    if (!p) return s;
    px[k - 1] = p->x / PX, py[k - 1] = p->y / PX;
  }
  for (int k = 0; k < 8; ++k) {
    minX = std::min(minX, px[k]), maxX = std::max(maxX, px[k]);
    minY = std::min(minY, py[k]), maxY = std::max(maxY, py[k]);
    area += px[k] * py[(k + 1) % 8] - px[(k + 1) % 8] * py[k];
  }
  const double hullMass = std::abs(area) / 2;
  const ts::Graphic* front = actor->child("roataFataSt");
  const ts::Graphic* rear = actor->child("roataSpateSt");
  if (!front || !rear) return s;
  // A wheel's box is its marker's size, cut to whole pixels as Car builds it.
  const double wheelMass = 4 * std::trunc(front->width() / 2) * std::trunc(front->height() / 2) / (PX * PX);
  s.length = maxY - minY;
  s.width = maxX - minX;
  // Flat out, the push of both front wheels is taken up by the damping of
  // the hull and the front wheels, each applied once a step.
  auto damped = [](double mass, double damping) { return mass * damping / (1 + TIME_STEP * damping); };
  const GameState idle;
  const Car tuning(idle, nullptr, PX, nullptr);  // the tuning every model shares
  const double push = 2 * tuning.HORSEPOWERS;
  const double speed = push / (damped(hullMass, HULL_DAMPING) + 2 * damped(wheelMass, FRONT_WHEEL_DAMPING));
  s.topSpeed = speed * 3.6;
  // On full lock the rear axle turns round a circle of wheelbase / tan(lock);
  // the outer front corner sweeps the widest one.
  const double wheelbase = (rear->y - front->y) / PX;
  const double radius = wheelbase / std::tan(tuning.MAX_STEER_ANGLE);
  const double nose = rear->y / PX - minY;
  s.turningCircle = 2 * std::hypot(radius + s.width / 2, nose);
  return s;
}
