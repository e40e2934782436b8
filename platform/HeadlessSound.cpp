#include "HeadlessSound.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iostream>

#include "DataFiles.h"

namespace ts {

namespace {

std::uint64_t readLe(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

double oggVorbisLengthMs(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // First page: 27-byte header, the segment table, then the identification
  // packet "\x01vorbis", version (4), channels (1), sample rate (4).
  if (size < 28 || std::memcmp(data, "OggS", 4) != 0) return 0;
  const std::size_t body = 27 + data[26];
  if (size < body + 16 || data[body] != 1 || std::memcmp(&data[body + 1], "vorbis", 6) != 0) return 0;
  const auto rate = static_cast<double>(readLe(&data[body + 12], 4));
  if (rate <= 0) return 0;
  // The last page's granule position is the number of samples in the stream.
  for (std::size_t i = size - 27; i > 0; --i) {
    if (std::memcmp(&data[i], "OggS", 4) != 0 || data[i + 4] != 0) continue;
    const auto granule = static_cast<std::int64_t>(readLe(&data[i + 6], 8));
    if (granule > 0) return static_cast<double>(granule) * 1000.0 / rate;
  }
  return 0;
}

struct HeadlessSound::Channel : SoundChannel {
  std::function<std::int64_t()> clock;
  std::string sound;
  double length = 0;  // 0: silent, never completes
  double start = 0;
  int loops = 0;
  std::int64_t startedAt = 0;  // clock at the play
  bool stopped = false;
  double stoppedAt = 0;  // position when stopped

  double passLength() const { return std::max(0.0, length - start); }
  double elapsed() const { return static_cast<double>(clock() - startedAt); }
  // True once the last pass has reached the end (delivery may still be due).
  bool ended() const { return endedAt(clock()); }
  bool endedAt(std::int64_t now) const {
    return length > 0 && static_cast<double>(now - startedAt) >= passLength() * (loops + 1);
  }

  double position() const override {
    if (stopped) return stoppedAt;
    if (length <= 0) return 0;
    if (ended()) return length;
    const double pass = passLength();
    return start + std::fmod(elapsed(), pass);
  }
  int loopsLeft() const override {
    if (stopped || length <= 0) return 0;
    if (ended()) return 0;
    return loops - static_cast<int>(std::floor(elapsed() / passLength()));
  }
  bool playing() const override { return !stopped && !ended(); }
  void stop() override {
    if (stopped) return;
    stoppedAt = position();
    stopped = true;
  }
};

class HeadlessSound::SimSound : public Sound {
 public:
  SimSound(HeadlessSound& mixer, std::string className, double lengthMs)
      : Sound(std::move(className)), mixer_(mixer), length_(lengthMs) {}
  double length() const override { return length_; }
  std::shared_ptr<SoundChannel> play(double startMs, int loops) override {
    assert(loops >= 0);
    std::shared_ptr<Channel> ch = mixer_.freeChannel();
    ch->clock = mixer_.clock_;
    ch->sound = className();
    ch->length = length_;
    ch->start = std::clamp(startMs, 0.0, length_);
    ch->loops = std::max(0, loops);
    ch->startedAt = mixer_.clock_();
    ch->stopped = false;
    ch->stoppedAt = 0;
    ch->setRate(1);
    mixer_.live_.push_back(ch);
    return ch;
  }

 private:
  HeadlessSound& mixer_;  // outlives its sounds
  double length_;
};

HeadlessSound::HeadlessSound(std::function<std::int64_t()> clock) : clock_(std::move(clock)) {
  // Room for every playback a level has going at once (music, engine, crash,
  // and the ones they replace), made before any level runs.
  live_.reserve(POOLED_CHANNELS);
  done_.reserve(POOLED_CHANNELS);
  pool_.reserve(POOLED_CHANNELS);
  for (std::size_t i = 0; i < READY_CHANNELS; ++i) {
    pool_.push_back(std::make_shared<Channel>());
    pool_.back()->soundComplete.reserve(2);
  }
}

HeadlessSound::~HeadlessSound() = default;

std::shared_ptr<HeadlessSound::Channel> HeadlessSound::freeChannel() {
  // A channel only the pool holds has ended or stopped, and nobody can reach
  // it any more: it is as good as new once its old handlers are gone.
  for (const std::shared_ptr<Channel>& ch : pool_)
    if (ch.use_count() == 1) {
      ch->soundComplete.disconnectAll();
      return ch;
    }
  auto ch = std::make_shared<Channel>();
  if (pool_.size() < POOLED_CHANNELS) pool_.push_back(ch);
  return ch;
}

std::unique_ptr<Sound> HeadlessSound::createSound(const std::string& className, Kind) {
  const std::string file = soundFile(className);
  double length = 0;
  if (auto bytes = dataFiles().read(file)) {  // a missing file is reported by read()
    length = oggVorbisLengthMs(*bytes);
    if (length <= 0) std::cerr << "tightspot: " << file << " is no Ogg Vorbis sound\n";
  }
  if (length <= 0) std::cerr << "tightspot: sound '" << className << "' stays silent\n";
  return createSoundOfLength(className, length);
}

std::unique_ptr<Sound> HeadlessSound::createSoundOfLength(const std::string& className, double lengthMs) {
  return std::make_unique<SimSound>(*this, className, std::max(0.0, lengthMs));
}

void HeadlessSound::stopAll() {
  for (auto& ch : live_) ch->stop();
  live_.clear();
}

void HeadlessSound::deliverCompletions() {
  if (live_.empty()) return;
  // The list of ended playbacks keeps its room from one frame to the next.
  std::vector<std::shared_ptr<Channel>> done = std::move(done_);
  done.clear();
  const std::int64_t now = clock_();  // one clock for every playback
  std::erase_if(live_, [&done, now](const std::shared_ptr<Channel>& ch) {
    if (ch->stopped) return true;
    if (!ch->endedAt(now)) return false;
    done.push_back(ch);
    return true;
  });
  // Playbacks started by these handlers begin now and are looked at next time.
  for (auto& ch : done) ch->soundComplete.emit();
  done.clear();
  done_ = std::move(done);
}

std::vector<SoundMixer::PlaybackInfo> HeadlessSound::playbacks() const {
  std::vector<PlaybackInfo> out;
  for (const auto& ch : live_)
    if (!ch->stopped) out.push_back({ch->sound, ch->position(), ch->loopsLeft()});
  return out;
}

}  // namespace ts
