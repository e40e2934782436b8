// Sound and music: one piece of music looping on every screen, the engine
// following the pedals during a level, the crash marking collisions, and the
// HUD's button that switches all of it off and on for the rest of the run.
//
// Completions arrive between frames (the stage's betweenFrames delivers them),
// so every handler here runs on the game's one thread, outside any other.
#include <box2d/box2d.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "../platform/HeadlessSound.h"
#include "Car.h"
#include "LevelRun.h"
#include "Main.h"
#include "custom_contact_listener.h"

namespace {

constexpr double ENGINE_STEADY_FROM_MS = 1200;  // the steady part of `acc`
constexpr int ENGINE_STEADY_REPETITIONS = 999;

}  // namespace

void Main::setSoundMixer(ts::SoundMixer* mixer) {
  mixer_ = mixer;
}

ts::SoundMixer& Main::soundMixer() {
  if (!mixer_) {
    // No mixer given (tests): a simulated one on the platform's clock.
    ownMixer_ = std::make_unique<ts::HeadlessSound>([this] { return platform_.millis(); });
    mixer_ = ownMixer_.get();
  }
  return *mixer_;
}

void Main::createSounds() {
  if (musicSnd) return;  // once per run
  ts::SoundMixer& mixer = soundMixer();
  musicSnd = mixer.createSound("Music", ts::SoundMixer::Kind::Music);
  accSnd = mixer.createSound("acc", ts::SoundMixer::Kind::Effect);
  hitSnd = mixer.createSound("hit", ts::SoundMixer::Kind::Effect);
  clickSnd = mixer.createSound("click", ts::SoundMixer::Kind::Effect);
  lockedSnd = mixer.createSound("locked", ts::SoundMixer::Kind::Effect);
  // Every button pressed anywhere (a tap, the keyboard's or the pad's press)
  // clicks, after what the button did (a pause stops every sound first).
  clickSub_ = stage_.buttonPressed.connect([this] { playClick(); });
  // Each frame, before anything else runs: the completions since the last.
  deliverSub_ = stage_.betweenFrames.connect([this] { soundMixer().deliverCompletions(); });
}

void Main::playMusic() {
  if (soundisplaying || !soundOn || !musicSnd) return;
  musicCh = musicSnd->play(pauseMusicPosition);
  soundisplaying = true;
  musicCompleteSub_ = musicCh->soundComplete.connect([this] { soundCompletes(); });
}

void Main::stopMusic() {
  if (musicCh) {
    pauseMusicPosition = musicCh->position();
    musicCh->stop();
  }
  soundisplaying = false;
  musicCompleteSub_.reset();
}

void Main::soundCompletes() {
  // The natural end: again from the start, and soundisplaying stays set.
  musicCh = musicSnd->play(0);
  musicCompleteSub_ = musicCh->soundComplete.connect([this] { soundCompletes(); });
}

void Main::soundComplete() {
  // The engine's start-up has played: the steady part from now on. Nothing
  // listens to the end of the repeating playback.
  accCompleteSub_.reset();
  accCh = accSnd->play(ENGINE_STEADY_FROM_MS, ENGINE_STEADY_REPETITIONS);
  accCh->setRate(engineRate);
}

void Main::stopAllSounds() {
  // Every playback ends, the engine's and the crash's too; accIsPlaying stays
  // as it is, so a held pedal stays silent until it is pressed again.
  soundMixer().stopAll();
  accCompleteSub_.reset();
}

void Main::processSound() {
  if (run->interfata)
    if (ts::Graphic* buttons = run->interfata->child("topBtns"))
      if (ts::Graphic* button = buttons->child("soundBtn")) button->play();  // its switch animation
  if (!soundOn) {
    soundOn = true;
    playMusic();
  } else {
    soundOn = false;
    stopMusic();
    stopAllSounds();
  }
}

void Main::playClick() {
  // Not after the button that left the game: every sound was stopped for good.
  if (soundOn && clickSnd && !platform_.exitRequested()) clickSnd->play();
}

void Main::playLocked() {
  if (soundOn && lockedSnd) lockedSnd->play();
}

void Main::rearmCrash() {
  bool touching = false;
  if (run->masina && run->masina->bodyB)
    for (b2ContactEdge* e = run->masina->bodyB->GetContactList(); e && !touching; e = e->next)
      touching = e->contact->IsTouching() && !BodyIdentity::of(e->other);
  const std::int64_t now = platform_.millis();
  if (touching) {
    hullFreeSince_ = -1;
    return;
  }
  if (hullFreeSince_ < 0) hullFreeSince_ = now;
  if (hitIsPlaying && !run->hit && now - hullFreeSince_ >= CRASH_REARM_MS && now - lastCrashStart_ >= CRASH_MIN_GAP_MS)
    hitIsPlaying = false;
}

void Main::followEngine() {
  double speed = 0;
  if (run->masina && run->masina->bodyB) speed = run->masina->bodyB->GetLinearVelocity().Length();
  const double target = std::min(ENGINE_RATE_MAX, 1 + ENGINE_RATE_PER_MPS * speed);
  engineRate += (target - engineRate) * 0.5;
  if (std::abs(engineRate - target) < 1e-4) engineRate = target;
  if (accIsPlaying && accCh) accCh->setRate(engineRate);
}

void Main::soundCues() {
  rearmCrash();
  followEngine();
  if (!soundOn || !hitSnd || !accSnd) return;
  if (run->hit && !hitIsPlaying) {
    hitIsPlaying = true;
    hitCh = hitSnd->play();
    crashStarts += 1;
    lastCrashStart_ = platform_.millis();
  }
  if ((isUp || isDown) && !accIsPlaying) {
    accIsPlaying = true;
    accCh = accSnd->play();
    accCompleteSub_ = accCh->soundComplete.connect([this] { soundComplete(); });
  } else if (!isUp && !isDown && accIsPlaying) {
    stopEngine();
  }
}

void Main::stopEngine() {
  if (accCh) accCh->stop();
  accCompleteSub_.reset();
  accIsPlaying = false;
}

nlohmann::json Main::dumpSound() const {
  nlohmann::json playbacks = nlohmann::json::array();
  if (mixer_)
    for (const auto& p : mixer_->playbacks())
      playbacks.push_back({{"sound", p.sound}, {"position", p.position}, {"loopsLeft", p.loopsLeft}});
  auto channel = [](const std::shared_ptr<ts::SoundChannel>& ch) -> nlohmann::json {
    if (!ch) return nullptr;
    return {
        {"position", ch->position()}, {"playing", ch->playing()}, {"loopsLeft", ch->loopsLeft()}, {"rate", ch->rate()}};
  };
  return {{"mixer", mixer_ ? mixer_->name() : "none"},
          {"soundOn", soundOn},
          {"soundisplaying", soundisplaying},
          {"pauseMusicPosition", pauseMusicPosition},
          {"accIsPlaying", accIsPlaying},
          {"hitIsPlaying", hitIsPlaying},
          {"engineRate", engineRate},
          {"crashStarts", crashStarts},
          {"musicCh", channel(musicCh)},
          {"accCh", channel(accCh)},
          {"hitCh", channel(hitCh)},
          {"playbacks", std::move(playbacks)},
          {"musicGain", mixer_ ? mixer_->gain(ts::SoundMixer::Kind::Music) : musicGain()},
          {"effectsGain", mixer_ ? mixer_->gain(ts::SoundMixer::Kind::Effect) : effectsGain()}};
}
