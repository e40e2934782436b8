#pragma once
// The mixer of a window run whose audio device opens off the way to the first
// frame. Opening a device takes from a few to over a hundred milliseconds
// (SDL asks the sound server, or tries every driver in turn where there is
// none), and the music only starts when the title screen comes up, after the
// preloader. So the window shows its first frame, then the device is opened
// on a thread of its own (beginOpening) while the preloader runs.
//
// Nothing asked for is lost while it opens: creating a sound waits until the
// device is open (or opens it there and then, on the calling thread, when
// beginOpening was never called: a level started from the command line asks
// for its sounds before any frame). Until a sound exists nothing can play, so
// stopping and delivering have nothing to do meanwhile.
#include <functional>
#include <future>
#include <memory>

#include "../Sound.h"

namespace ts {

class DeferredSoundMixer : public SoundMixer {
 public:
  // `open` gives the real mixer (never null: a silent one where no device
  // opens). It runs once, on the opening thread or on the caller's.
  using Opener = std::function<std::unique_ptr<SoundMixer>()>;
  explicit DeferredSoundMixer(Opener open);
  // Waits for an opening still in progress.
  ~DeferredSoundMixer() override;

  // Starts opening the device on a thread of its own; later calls do nothing.
  void beginOpening();
  // The open mixer, or null while it is opening or not yet asked for. Does not wait.
  SoundMixer* opened() const;

  std::unique_ptr<Sound> createSound(const std::string& className, Kind kind) override;
  void stopAll() override;
  void deliverCompletions() override;
  std::vector<PlaybackInfo> playbacks() const override;
  // The open mixer's name; "opening" until then.
  const char* name() const override;

 protected:
  // Kept until the device is open, then handed on.
  void applyGain(Kind kind, double gain) override;

 private:
  SoundMixer& mixer();
  void handOnGains(SoundMixer& m) const;  // waits for the device, or opens it now

  Opener open_;
  // Taken from the opening thread by the first look once it has finished.
  mutable std::future<std::unique_ptr<SoundMixer>> opening_;
  mutable std::unique_ptr<SoundMixer> mixer_;
};

}  // namespace ts
