#pragma once
// Included by the file that defines main(): on Android and iOS SDL starts the
// program itself and calls the game's main as SDL_main; on the desktop this
// changes nothing.
#include <SDL2/SDL_main.h>
