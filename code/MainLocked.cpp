// The answer of a locked car or level tile: the tile shakes (the picker's), a
// short "locked" sound plays and a line on the screen says which win unlocks
// it, for LOCK_NOTE_FRAMES.
#include "../platform/TextCatalog.h"
#include "../widgets/carSelect.h"
#include "../widgets/containerNivele.h"
#include "Main.h"

void Main::showLockNote(ShownScreen& screen, int winToUnlock) {
  playLocked();
  ts::Graphic* note = screen.get() ? screen.get()->child("lockNote") : nullptr;
  if (!note) return;
  if (ts::Graphic* text = note->child("text"))
    text->setText(ts::TextCatalog::shared().format("garage.winToUnlock", {std::to_string(winToUnlock)}));
  note->visible = true;
  lockNote_ = note;
  lockNoteFrames_ = 0;
  lockNoteTick_ = stage_.enterFrame.connect([this] {
    if (!lockNote_) return lockNoteTick_.reset();
    if (++lockNoteFrames_ < LOCK_NOTE_FRAMES) return;
    lockNote_->visible = false;
    lockNoteTick_.reset();
  });
}

void Main::answerLockedTaps(ShownScreen& screen) {
  ts::Graphic* shown = screen.get();
  if (!shown) return;
  if (auto* cars = dynamic_cast<carSelect*>(shown->child("carSelect")))
    screen.buttons.push_back(cars->lockedTapped.connect([this, &screen](int car) {
      // A car comes with the first level it is available at: the win of the one before.
      const int first = car >= 1 && car <= totalCars ? carAvailability[static_cast<std::size_t>(car - 1)] : 1;
      showLockNote(screen, std::max(1, first - 1));
    }));
  if (auto* levels = dynamic_cast<containerNivele*>(shown->child("containerNivele")))
    screen.buttons.push_back(
        levels->lockedTapped.connect([this, &screen](int level) { showLockNote(screen, std::max(1, level - 1)); }));
}
