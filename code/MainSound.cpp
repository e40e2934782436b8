// Stand-in until the sound lands: the HUD's sound button only switches the
// setting. Replace this file whole.
#include "Main.h"

void Main::processSound() { soundOn = !soundOn; }
