#pragma once
// The mixer of a window run, on SDL_mixer: the music streamed from its file
// (started at a position, its position read back from the stream), effects
// decoded whole and mixed on channels. A play from a position of an effect
// plays a chunk of its own that begins there, so "from 1200 ms, 999 times
// more" repeats only the part after 1200 ms.
//
// SDL_mixer reports the end of a playback on its audio thread. The callbacks
// only put the channel's number into a lock-free queue; deliverCompletions()
// empties it on the game's thread between frames and runs the handlers there.
#include <functional>
#include <memory>
#include <thread>

#include "../Sound.h"

namespace ts {

class SdlSound : public SoundMixer {
 public:
  // Opens the audio device (SDL's audio subsystem, 44.1 kHz stereo). Returns
  // null, with the reason in `error`, when there is no usable device. The
  // mixer is then used on `gameThread` (which may open it from another).
  static std::unique_ptr<SdlSound> open(std::string& error, std::thread::id gameThread = std::this_thread::get_id());
  ~SdlSound() override;

  std::unique_ptr<Sound> createSound(const std::string& className, Kind kind) override;
  void stopAll() override;
  void deliverCompletions() override;
  std::vector<PlaybackInfo> playbacks() const override;
  const char* name() const override { return "sdl-mixer"; }

  struct Impl;

 protected:
  void applyGain(Kind kind, double gain) override;

 private:
  explicit SdlSound(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The mixer of a window run: SDL_mixer when an audio device opens; otherwise
// the simulated mixer on `clock`, so the game runs the same, silent, after one
// line on standard error.
std::unique_ptr<SoundMixer> openSoundMixer(const std::function<std::int64_t()>& clock,
                                           std::thread::id gameThread = std::this_thread::get_id());

}  // namespace ts
