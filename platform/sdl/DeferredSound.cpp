/*
 * Passes sound calls on to a mixer made by a callback, on a background thread or on the caller's.
 * Calls that can do without a device go through opened(), which polls and gives null until the
 * result is there; createSound goes through mixer(), which blocks. Whichever collects the mixer
 * first stores it in mixer_ and hands on the gains.
 */
#include "DeferredSound.h"

#include <SDL.h>

#include <chrono>
#include <utility>

namespace ts {

DeferredSoundMixer::DeferredSoundMixer(Opener open) : open_(std::move(open)) {}

DeferredSoundMixer::~DeferredSoundMixer() {
  if (opening_.valid()) opening_.wait();
}

void DeferredSoundMixer::beginOpening() {
  // get() leaves the future invalid, so mixer_ is what shows an opening already collected.
  if (mixer_ || opening_.valid()) return;
  // The thread works on its own copy of open_ and touches no member.
  opening_ = std::async(std::launch::async, [open = open_] {
    std::unique_ptr<SoundMixer> mixer = open();
    // SDL keeps per-thread data (its error text) that it frees itself only
    // for threads it started.
    SDL_TLSCleanup();
    return mixer;
  });
}

SoundMixer* DeferredSoundMixer::opened() const {
  if (!mixer_ && opening_.valid() && opening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    mixer_ = opening_.get();
    handOnGains(*mixer_);
  }
  return mixer_.get();
}

void DeferredSoundMixer::handOnGains(SoundMixer& m) const {
  m.setGain(Kind::Music, gain(Kind::Music));
  m.setGain(Kind::Effect, gain(Kind::Effect));
}

void DeferredSoundMixer::applyGain(Kind kind, double gain) {
  // With no mixer yet nothing is forwarded; handOnGains reads the value back through gain().
  if (SoundMixer* m = opened()) m->setGain(kind, gain);
}

SoundMixer& DeferredSoundMixer::mixer() {
  if (!mixer_) {
    // get() also rethrows here whatever the opener threw on its thread.
    mixer_ = opening_.valid() ? opening_.get() : open_();
    handOnGains(*mixer_);
  }
  return *mixer_;
}

std::unique_ptr<Sound> DeferredSoundMixer::createSound(const std::string& className, Kind kind) {
  return mixer().createSound(className, kind);
}

void DeferredSoundMixer::stopAll() {
  if (SoundMixer* m = opened()) m->stopAll();
}

void DeferredSoundMixer::deliverCompletions() {
  if (SoundMixer* m = opened()) m->deliverCompletions();
}

std::vector<SoundMixer::PlaybackInfo> DeferredSoundMixer::playbacks() const {
  const SoundMixer* m = opened();
  return m ? m->playbacks() : std::vector<PlaybackInfo>{};
}

const char* DeferredSoundMixer::name() const {
  const SoundMixer* m = opened();
  return m ? m->name() : "opening";
}

}  // namespace ts
