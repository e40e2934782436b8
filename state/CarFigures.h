#pragma once
// The cars' figures (CarSpecs): what the garage tells a player about each
// car, its size, its top speed and the circle it turns in. The game works
// them out from the car's art and tuning (carSpecs, code/CarSpecs.h); the
// garage's picker is handed that way of getting them when the widgets are
// registered.
struct CarSpecs {
  double length = 0, width = 0;  // metres, of the hull
  double topSpeed = 0;           // km/h on full throttle
  double turningCircle = 0;      // metres across, kerb to kerb, on full lock
};

// The figures of car model 1 to 4; all zero when they cannot be worked out.
using CarSpecsOf = CarSpecs (*)(int model);
