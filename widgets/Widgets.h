#pragma once
// The widget types bound to their art's class names, so that creating the
// art ("Garage", "SelectLevel", a level's dashboard) makes the widget. The
// program calls this once before the game starts (tests too).
void registerWidgets();
