// Replays: every level run is recorded as it goes (the merged controls of each
// level frame that ran, and the clock's step); a run can be driven again from
// such a recording, bit for bit. The instant replay on "Win" plays the drive
// just made at normal or double speed and leads back to "Win"; `--record FILE`
// hands each finished run to the program; `--replay FILE` plays one.
#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "../platform/TextCatalog.h"
#include "Car.h"
#include "Checksum.h"
#include "LevelRun.h"
#include "Main.h"

namespace {

constexpr int RUNNING_FRAME_RATE = 30;

// Bumped whenever what the world does with the same inputs changes beyond what
// the fingerprint below sees: the car's drive step, the frame's order, the
// contact rules, Box2D itself.
constexpr std::uint32_t PHYSICS_VERSION = 1;

struct Fingerprint {
  std::uint32_t crc = 0;
  void add(const void* data, std::size_t size) { crc = crc32(static_cast<const std::uint8_t*>(data), size, crc); }
  void add(float v) { add(&v, sizeof v); }
  void add(int v) { add(&v, sizeof v); }
  void add(const b2Vec2& v) {
    add(v.x);
    add(v.y);
  }
};

}  // namespace

std::uint32_t Main::physicsFingerprint() const {
  Fingerprint f;
  f.add(static_cast<int>(PHYSICS_VERSION));
  f.add(static_cast<float>(timeStep));
  f.add(velocityIterations);
  f.add(positionIterations);
  if (!run->_world) return f.crc;
  for (const b2Body* body = run->_world->GetBodyList(); body; body = body->GetNext()) {
    f.add(static_cast<int>(body->GetType()));
    f.add(body->GetPosition());
    f.add(body->GetAngle());
    f.add(body->GetLinearDamping());
    f.add(body->GetAngularDamping());
    for (const b2Fixture* fx = body->GetFixtureList(); fx; fx = fx->GetNext()) {
      f.add(fx->GetDensity());
      f.add(fx->GetFriction());
      f.add(fx->GetRestitution());
      f.add(static_cast<int>(fx->GetFilterData().groupIndex));
      f.add(static_cast<int>(fx->IsSensor()));
      if (fx->GetType() == b2Shape::e_polygon) {
        const auto* shape = static_cast<const b2PolygonShape*>(fx->GetShape());
        for (int i = 0; i < shape->m_count; ++i) f.add(shape->m_vertices[i]);
      }
    }
  }
  for (const b2Joint* joint = run->_world->GetJointList(); joint; joint = joint->GetNext()) {
    f.add(static_cast<int>(joint->GetType()));
    f.add(joint->GetAnchorA());
    f.add(joint->GetAnchorB());
  }
  if (run->masina) {
    f.add(static_cast<float>(run->masina->MAX_STEER_ANGLE));
    f.add(static_cast<float>(run->masina->STEER_SPEED));
    f.add(static_cast<float>(run->masina->HORSEPOWERS));
  }
  return f.crc;
}

// At a level's start, the world built: a new recording, and a playback that
// was asked for checked against this world.
void Main::startReplayFrame() {
  recording_ = Replay{};
  recording_.game = gameVersion;
  recording_.physics = physicsFingerprint();
  recording_.level = currentLevel;
  recording_.car = currentCar;
  recording_.seed = runSeed;
  // Three minutes of driving before a vector grows in a frame.
  recording_.controls.reserve(30 * 180);
  recording_.clockMs.reserve(30 * 180);
  replayTick_ = 0;
  replaySpeedSub_.reset();
  if (!playback_) return;
  if (playback_->physics != recording_.physics) {
    char why[160];
    std::snprintf(why, sizeof why,
                  "it was recorded by tightspot %s with other physics (%08x; this game's are %08x), so it cannot be "
                  "driven again",
                  playback_->game.c_str(), playback_->physics, recording_.physics);
    playbackRefused = why;  // the program says so
    playback_.reset();
    return;
  }
  if (replaySpeed == 2) setReplaySpeed(2);
}

// One level frame that runs: a playback hands the recorded controls over and
// moves the clock by the recorded step; otherwise the frame is recorded.
void Main::replayFrame() {
  if (playback_) {
    const std::size_t k = static_cast<std::size_t>(replayTick_);
    if (k < playback_->controls.size()) {
      controls = playback_->controls[k];
      run->initialTime = platform_.millis() - playback_->clockMs[k];
    } else {
      // Past the end of the recording: hands off.
      const bool forward = controls.forward;
      controls = Controls{};
      controls.forward = forward;
    }
    directionPedal = controls.forward;
    publishControls();
  } else if (recording_.controls.size() < Replay::MAX_TICKS) {
    // The clock moves in this frame's HUD step; what it moved by is known at
    // the next frame (or the level's end).
    closeClockStep();
    Controls driven = controls;
    driven.map = false;  // a frame with the map up is never recorded
    recording_.controls.push_back(driven);
    clockAtFrame_ = run->gameTime;
  }
  ++replayTick_;
}

void Main::closeClockStep() {
  if (recording_.clockMs.size() < recording_.controls.size())
    recording_.clockMs.push_back(static_cast<std::int64_t>(std::llround(run->gameTime - clockAtFrame_)));
}

bool Main::playingBack() const {
  return playback_.has_value();
}

// At the level's end, before its result screen: the recording is complete.
void Main::endRecording(bool won) {
  if (playback_) return;
  closeClockStep();
  recording_.won = won;
  recording_.timeMs = static_cast<std::int64_t>(std::floor(run->gameTime));
  recording_.life = run->life;
  lastRun = recording_;
  if (onRunEnded) onRunEnded(recording_);
}

void Main::startPlayback(const Replay& replay, bool instant) {
  playback_ = replay;
  instantReplay_ = instant;
  playbackRefused.clear();
  replayTick_ = 0;
}

void Main::setReplaySpeed(int speed) {
  replaySpeed = speed == 2 ? 2 : 1;
  if (ts::Graphic* bar = replayBar_.get())
    if (ts::Graphic* label = bar->find("speedBtn/label"))
      label->setText(ts::tr(replaySpeed == 2 ? "replay.speed2" : "replay.speed1"));
  if (replaySpeed == 1 || !playback_) return replaySpeedSub_.reset();
  // A second level frame in each tick, after the first.
  replaySpeedSub_ = stage_.enterFrame.connect([this] {
    if (playback_ && run->running()) run->Update();
  });
}

// "watch" on "Win": the drive just made, again, from its first tick.
void Main::watchReplay() {
  if (!lastRun || !lastRun->won || lastRun->level != currentLevel) return;
  winScreen.leave();
  removeAllChilds(*this);
  carBeforeReplay_ = currentCar;
  currentCar = lastRun->car;
  startPlayback(*lastRun, true);
  setReplaySpeed(1);
  initiateGame(currentLevel);
  // While it plays: its bar (what it is, the speed switch), and the HUD's
  // restart, which would start a drive of the player's own, out of the way.
  if (ts::Graphic* reset = run->interfata ? run->interfata->find("topBtns/reset") : nullptr) reset->visible = false;
  showScreen(replayBar_, "ReplayBar", {}, false);
  if (ts::Graphic* bar = replayBar_.get()) {
    if (ts::Graphic* speed = bar->child("speedBtn"))
      replayBar_.buttons.push_back(speed->clicked.connect([this](ts::Graphic&) { setReplaySpeed(3 - replaySpeed); }));
    setReplaySpeed(replaySpeed);
  }
  replayKeySub_ = stage_.keyDown.connect([this](ts::KeyEvent& e) {
    if (e.key == "F" || e.key == "Tab") setReplaySpeed(3 - replaySpeed);
  });
}

// The instant replay's end (the finish crossed, or Back): "Win" again, as it
// was.
void Main::endInstantReplay() {
  const bool running = run->running();
  instantReplayEnded_ = !running;  // ended by its own update, which goes on to the ad policy
  dropPlayback();
  pauseGame = false;
  stage_.frameRate = RUNNING_FRAME_RATE;
  if (running) resetLevel();
  removeAllChilds(*this);
  if (lastRun) {
    run->gameTime = static_cast<double>(lastRun->timeMs);
    run->life = lastRun->life;
  }
  showWinScreen(false, run->gameTime, lastResultBeaten_);
}

void Main::dropPlayback() {
  if (instantReplay_) currentCar = carBeforeReplay_;
  playback_.reset();
  instantReplay_ = false;
  replaySpeedSub_.reset();
  replayKeySub_.reset();
  replayBar_.leave();
}

nlohmann::json Main::dumpReplay() const {
  return {{"playing", playback_.has_value() && run->running()},
          {"instant", instantReplay_},
          {"tick", replayTick_},
          {"speed", replaySpeed},
          {"ticks", playback_ ? playback_->controls.size() : std::size_t{0}},
          {"recorded", recording_.controls.size()},
          {"refused", playbackRefused}};
}
