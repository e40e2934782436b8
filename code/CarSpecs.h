#pragma once
// What the garage tells a player about each car, worked out from the car's
// art and the tuning every model shares (Car): its size, its top speed and
// the circle it turns in. The models differ only by their art, so a bigger
// car is also a heavier one: the same engine pulls it more slowly, and its
// longer wheelbase turns it wider.
#include "../state/CarFigures.h"

// The figures of car model 1 to 4 from the "Masina" art; all zero when the
// art lacks the model's outline or wheels.
CarSpecs carSpecs(int model);
