// Music and sound effects. Until the sounds are made, these are the places
// that start and stop them, and they do nothing; the HUD's sound button only
// switches the setting.
#include "Main.h"

void Main::playMusic() {}

void Main::stopMusic() {}

void Main::stopAllSounds() {}

void Main::processSound() { soundOn = !soundOn; }
