#pragma once
// The widget types bound to their art's class names, so that creating the
// art ("Garage", "SelectLevel", a level's dashboard) makes the widget. The
// program calls this once before the game starts (tests too). What widgets
// show of the game's own workings comes in from above: carSpecsOf, the
// garage's figures of each car (carSpecs, code/CarSpecs.h).
#include "../state/CarFigures.h"

void registerWidgets(CarSpecsOf carSpecsOf);
