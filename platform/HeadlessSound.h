#pragma once
// The simulated mixer: no audio, but every playback keeps time. A playback's
// position advances with the platform's clock (virtual in a headless run, so a
// script can follow it tick by tick); when its last pass reaches the sound's
// length it completes, and the completion is handed to its handlers at the
// next deliverCompletions(). Serves headless runs, the tests, and a window run
// on a machine without an audio device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Sound.h"

namespace ts {

// Length of an Ogg Vorbis stream in milliseconds, read from its headers and its
// last page; 0 when the bytes are no Ogg Vorbis stream.
double oggVorbisLengthMs(std::string_view bytes);

class HeadlessSound : public SoundMixer {
 public:
  // `clock` gives whole milliseconds (the platform's millis()).
  explicit HeadlessSound(std::function<std::int64_t()> clock);
  ~HeadlessSound() override;

  std::unique_ptr<Sound> createSound(const std::string& className, Kind kind) override;
  // A sound of the given length without a file (tests).
  std::unique_ptr<Sound> createSoundOfLength(const std::string& className, double lengthMs);
  void stopAll() override;
  void deliverCompletions() override;
  std::vector<PlaybackInfo> playbacks() const override;
  const char* name() const override { return "simulated"; }

  struct Channel;  // one playback

 private:
  class SimSound;
  // Channels are reused once nobody but the mixer holds them, so that
  // starting a playback in a running level takes no memory from the heap.
  static constexpr std::size_t POOLED_CHANNELS = 16;
  static constexpr std::size_t READY_CHANNELS = 8;  // made with the mixer
  std::shared_ptr<Channel> freeChannel();

  std::function<std::int64_t()> clock_;
  std::vector<std::shared_ptr<Channel>> live_;  // playing or ended and not yet delivered
  std::vector<std::shared_ptr<Channel>> pool_;  // every channel kept for reuse
  std::vector<std::shared_ptr<Channel>> done_;  // room for the ended ones of a delivery
};

}  // namespace ts
