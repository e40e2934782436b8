#pragma once
// Where the dashboard's parts stand: right-handed as the art draws them (the
// wheel and the gear switch at the bottom left, the pedals at the bottom
// right), or left-handed, mirrored (wheel and switch at the right, pedals at
// the left); and at a size, each part scaled about the bottom corner it
// stands at, so a larger dashboard grows from the corners, never across the
// middle of the screen where the car is kept.
#include "../platform/Graphic.h"

// Places the parts of a "ScreenControl" graphic (its own coordinates: the
// origin at the bottom-left corner, the design width wide). `scale` 1 is the
// art's size. The parts' own art is never mirrored: the letters stay readable.
void layOutDashboard(ts::Graphic& dashboard, bool leftHanded, double scale);
