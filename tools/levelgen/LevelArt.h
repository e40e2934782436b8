#pragma once
// The art of a level, drawn from its source and from the very boxes of its
// wall list: class Level<N> (30 level pixels per metre, origin at the car
// park's top-left corner) with its background Level<N>Bg (the surroundings'
// tiles round the car park Level<N>Park, which is cached), the start marker,
// the two bays, the arrows of the three stages and the finish line.
#include <vector>

#include "JsonWriter.h"
#include "LevelSource.h"
#include "WallBuilder.h"

namespace levelgen {

constexpr double PX = 30;  // level pixels per metre

// The surroundings round every car park, metres: how far the background
// reaches past the car park's edges left and right, above and below, and the
// widths of the pavement and the street in them.
constexpr double SURROUND_X = 12, SURROUND_Y = 9;
constexpr double SURROUND_PAVEMENT = 2, SURROUND_ROAD = 7;

// The art document ({"classes": ...}) of one level.
Json levelArt(const LevelSource& level, const std::vector<Box>& boxes);

// The parts every level shares: the painted target bay, the stage arrow and
// the tiles of the surroundings.
Json levelPartsArt();

// The wall list document of one level.
Json wallList(const LevelSource& level, const std::vector<Box>& boxes);

}  // namespace levelgen
