#pragma once
// The car art: "Masina" with its four models (frames 1 to 4 of `actor`), their
// hull outline points p1..p8, wheel markers, lights and shadow, and the wheel
// "Roata". Sizes are real car sizes at 30 level pixels per metre; every car
// faces up with its centre at the origin.
#include "JsonWriter.h"

namespace levelgen {

Json carArt();

}  // namespace levelgen
