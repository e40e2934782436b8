// The ghost of the level's best drive: every drive's hull poses are kept as
// it goes; a win that is the level's best time becomes the level's ghost (a
// file of its own in the data folder); later runs of the level show it as a
// translucent car from the level's first tick, under the car, with no
// physics. `ghostOn` switches it (the pause screen's ghostBtn, the settings
// screen's ghost row, the script command "ghost on|off"); it is the setting
// "ghost", saved with the settings.
#include <box2d/box2d.h>

#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

#include "../platform/TextCatalog.h"
#include "Car.h"
#include "LevelRun.h"
#include "Main.h"
#include "ScriptRunner.h"

namespace {

constexpr double GHOST_ALPHA = 0.45;
constexpr double RADIANS_TO_DEGREES = 180.0 / M_PI;

GhostPose poseOf(const b2Body* body) {
  const b2Vec2 p = body->GetPosition();
  return {p.x, p.y, body->GetAngle()};
}

}  // namespace

void Main::setDataFolder(std::unique_ptr<ts::DataFolder> folder) {
  dataFolder_ = std::move(folder);
}

ts::Graphic* Main::ghostGraphic() const {
  return ghostGraphic_.get();
}

void Main::startGhost() {
  drivePoses.clear();
  ghostTick = 0;
  ghostGraphic_.reset();
  if (!run->masina || !run->masina->bodyB || !run->levelContainer) return;
  drivePoses.reserve(30 * 180);  // three minutes of driving before the vector grows
  drivePoses.push_back(poseOf(run->masina->bodyB));
  if (!ghostTrack || ghostTrack->level != currentLevel) {
    ghostTrack.reset();
    if (std::optional<ts::Bytes> bytes = dataFolder_->read(GhostTrack::fileName(currentLevel))) {
      std::string why;
      ghostTrack = GhostTrack::read(*bytes, why);
      if (ghostTrack && ghostTrack->level != currentLevel) {
        ghostTrack.reset();
        why = "of another level";
      }
      if (!ghostTrack)
        std::cerr << "tightspot: " << GhostTrack::fileName(currentLevel) << " is ignored: " << why << "\n";
    }
  }
  // A playback shows the run alone.
  if (!ghostTrack || playingBack()) return;
  std::unique_ptr<ts::Graphic> ghost = ts::Graphic::create(Car::HULL_NAME);
  ghost->name = "ghost";
  ghost->mouseEnabled = ghost->mouseChildren = false;
  ghost->alpha = GHOST_ALPHA;
  if (ts::Graphic* actor = ghost->child("actor")) {
    actor->gotoAndStop(ghostTrack->car);
    if (ts::Graphic* umbra = actor->child("umbra")) umbra->visible = false;
  }
  // Under the car and its wheels, over the level art.
  ts::Graphic& shown = run->levelContainer->addChildAt(std::move(ghost), run->levelGraphics ? 1 : 0);
  ghostGraphic_ = &shown;
  placeGhost();
}

void Main::placeGhost() {
  ts::Graphic* ghost = ghostGraphic();
  if (!ghost || !ghostTrack) return;
  const auto count = static_cast<int>(ghostTrack->poses.size());
  // Once its drive is over the ghost has gone.
  ghost->visible = ghostOn && ghostTick < count;
  if (ghostTick >= count) return;
  const GhostPose& p = ghostTrack->poses[static_cast<std::size_t>(ghostTick)];
  ghost->x = p.x * world_scale;
  ghost->y = p.y * world_scale;
  ghost->setRotation(p.angle * RADIANS_TO_DEGREES);
}

void Main::ghostStep() {
  if (run->masina && run->masina->bodyB && drivePoses.size() < GhostTrack::MAX_POSES)
    drivePoses.push_back(poseOf(run->masina->bodyB));
  ++ghostTick;
  placeGhost();
}

void Main::keepGhost() {
  if (currentLevel < 1 || currentLevel > totalLevels || drivePoses.empty()) return;
  // Only the level's best time: the drive just made when it set it.
  if (bestTimes[currentLevel] != static_cast<int>(std::floor(run->gameTime))) return;
  GhostTrack track;
  track.level = currentLevel;
  track.car = currentCar;
  track.timeMs = bestTimes[currentLevel];
  track.poses = drivePoses;
  dataFolder_->write(GhostTrack::fileName(currentLevel), track.write());
  ghostTrack = std::move(track);
}

// One switch: ghostOn is the setting "ghost"; switched from the pause
// screen or the script, the setting follows and is saved.
void Main::showGhost(bool on) {
  ghostOn = on;
  placeGhost();
  if (ts::Graphic* screen = PauseScreen.get())
    if (ts::Graphic* button = screen->find("ghostBtn/label"))
      button->setText(ts::tr(ghostOn ? "pause.ghostOn" : "pause.ghostOff"));
  if (settings().ghost != on) {
    settings().ghost = on;
    settings_->save();
    refreshSettingsScreen();
  }
}

std::string Main::scriptGhost(const std::vector<std::string>& a) {
  if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return "ghost on|off";
  showGhost(a[0] == "on");
  return "";
}

nlohmann::json Main::dumpGhost() const {
  const ts::Graphic* ghost = ghostGraphic();
  nlohmann::json out = {{"on", ghostOn},
                        {"shown", ghost && ghost->visible},
                        {"tick", ghostTick},
                        {"x", ghost ? ghost->x : 0.0},
                        {"y", ghost ? ghost->y : 0.0},
                        {"angle", ghost ? ghost->rotation() : 0.0},
                        {"recorded", drivePoses.size()}};
  out["best"] = ghostTrack ? nlohmann::json{{"level", ghostTrack->level},
                                            {"car", ghostTrack->car},
                                            {"timeMs", ghostTrack->timeMs},
                                            {"poses", ghostTrack->poses.size()}}
                           : nlohmann::json(nullptr);
  return out;
}
