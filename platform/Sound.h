#pragma once
// Sound playback. The game creates each sound once by its class name (the data
// file assets/sound/<class name>.ogg, platform/DataFiles.h) and plays it any number of times; every play
// gives a new SoundChannel with its own position, stop and completion notice.
//
// Two mixers implement this: the SDL_mixer one of a window run
// (platform/sdl/SdlSound) and the simulated one of headless runs and of a
// machine without an audio device (HeadlessSound), whose playbacks advance
// with the platform's clock.
//
// Threads: everything here is called on the game's one thread, and every
// soundComplete handler runs there too, from deliverCompletions(), which the
// program calls between frames (never inside a tick).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Signal.h"

namespace ts {

class SoundChannel {
 public:
  virtual ~SoundChannel() = default;
  // Milliseconds into the sound: the start position plus the time played in
  // the current pass. After the last pass it stays at the sound's length.
  virtual double position() const = 0;
  // Passes still to come after the current one.
  virtual int loopsLeft() const = 0;
  // True from the play until the last pass ends or stop() is called.
  virtual bool playing() const = 0;
  // Ends the playback at once; no completion follows.
  virtual void stop() = 0;
  // The speed the sound is played at, which raises its pitch with it: 1 as
  // made, 2 an octave up. A mixer that can glides to a new rate over a few
  // hundredths of a second, so a changing rate makes no steps; the position
  // and loops above keep counting at rate 1.
  virtual void setRate(double rate) { rate_ = rate; }
  double rate() const { return rate_; }
  // The last pass reached the sound's end. Emitted once, between frames.
  Signal<> soundComplete;

 protected:
  double rate_ = 1;
};

class Sound {
 public:
  virtual ~Sound() = default;
  const std::string& className() const { return className_; }
  // Milliseconds; 0 for a sound whose file could not be read.
  virtual double length() const = 0;
  // Plays 1 + `loops` passes, each from `startMs` to the end of the sound. The
  // mixer keeps the playback alive until it ends, whether or not the caller
  // keeps the returned channel. A sound that could not be read gives a channel
  // that stays silent at 0 and never completes.
  virtual std::shared_ptr<SoundChannel> play(double startMs = 0, int loops = 0) = 0;

 protected:
  explicit Sound(std::string className) : className_(std::move(className)) {}

 private:
  std::string className_;
};

class SoundMixer {
 public:
  // Music is streamed from its file, one piece at a time; effects are decoded
  // whole and mixed on channels.
  enum class Kind { Music, Effect };

  // What a dump shows of each live playback.
  struct PlaybackInfo {
    std::string sound;
    double position = 0;  // milliseconds
    int loopsLeft = 0;
  };

  virtual ~SoundMixer() = default;
  // Reads the data file soundFile(className). A missing or unreadable file is
  // reported on standard error and gives a silent sound.
  virtual std::unique_ptr<Sound> createSound(const std::string& className, Kind kind) = 0;
  // Ends every playback; none of them reports a completion.
  virtual void stopAll() = 0;
  // Runs the soundComplete handlers of the playbacks that ended since the last
  // call. Game thread, between frames.
  virtual void deliverCompletions() = 0;
  // The live playbacks, oldest first.
  virtual std::vector<PlaybackInfo> playbacks() const = 0;
  // "sdl-mixer" or "simulated".
  virtual const char* name() const = 0;

  // How loud each kind plays, 0 (silent) to 1 (as made): the player's
  // volumes. Applied at once to what plays and to every later playback.
  void setGain(Kind kind, double gain) {
    gain = gain < 0 ? 0 : gain > 1 ? 1 : gain;
    gains_[kind == Kind::Music ? 0 : 1] = gain;
    applyGain(kind, gain);
  }
  double gain(Kind kind) const { return gains_[kind == Kind::Music ? 0 : 1]; }

  // "assets/sound/<className>.ogg"
  static std::string soundFile(const std::string& className) { return "assets/sound/" + className + ".ogg"; }

 protected:
  // The device's side of setGain; a mixer without a device only keeps it.
  virtual void applyGain(Kind, double) {}

 private:
  double gains_[2] = {1, 1};  // music, effects
};

}  // namespace ts
