#pragma once
// The art of a level, drawn from its source and from the very boxes of its
// wall list: class Level<N> (30 level pixels per metre, origin at the car
// park's top-left corner) with its cached background Level<N>Bg, the start
// marker, the two bays, the arrows of the three stages and the finish line.
#include <vector>

#include "JsonWriter.h"
#include "LevelSource.h"
#include "WallBuilder.h"

namespace levelgen {

constexpr double PX = 30;  // level pixels per metre

// The art document ({"classes": ...}) of one level.
Json levelArt(const LevelSource& level, const std::vector<Box>& boxes);

// The parts every level shares: the painted target bay and the stage arrow.
Json levelPartsArt();

// The wall list document of one level.
Json wallList(const LevelSource& level, const std::vector<Box>& boxes);

}  // namespace levelgen
