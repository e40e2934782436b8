// The keyboard: the arrow keys and Space set the shared control state while a
// level runs (subscribed at its start, released at its tear-down). Each event
// stands on its own: a key-up clears its input whoever set it.
#include "Main.h"

namespace {

// The input a key drives, or nullptr for keys that drive nothing.
bool* inputOf(Main& main, const std::string& key) {
  if (key == "Up") return &Main::isUp;
  if (key == "Down") return &Main::isDown;
  if (key == "Left") return &main.isLeft;
  if (key == "Right") return &main.isRight;
  if (key == "Space") return &Main::spacePress;
  return nullptr;
}

}  // namespace

void Main::keyPressed_handler(const ts::KeyEvent& event) {
  if (bool* input = inputOf(*this, event.key)) *input = true;
}

void Main::keyReleased_handler(const ts::KeyEvent& event) {
  if (bool* input = inputOf(*this, event.key)) *input = false;
}

void Main::resetKeys() {
  isUp = isDown = isLeft = isRight = spacePress = false;
}
