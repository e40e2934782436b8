#include "SdlSound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "../DataFiles.h"
#include "../HeadlessSound.h"

namespace ts {

namespace {

constexpr int FREQUENCY = 44100;
constexpr int CHANNEL_COUNT = 16;
constexpr int BUFFER_FRAMES = 1024;  // about 23 ms at 44.1 kHz
constexpr int MUSIC_EVENT = -1;      // queue entry for the music stream
constexpr int GLIDE_EVENT = 1000;    // queue entry GLIDE_EVENT + i: channel i's resampler read its last pass
// Playback records kept: every channel and the music busy, and the ended ones still held.
constexpr std::size_t POOLED_CHANNELS = 2 * CHANNEL_COUNT;

struct SdlChannel;

// The mix leaves room for every sound at its loudest at once: channels and
// music are mixed at half their level, so their sum stays inside the samples'
// range, and the output is then brought up by OUTPUT_GAIN through a limiter
// that holds every sample under OUTPUT_CEILING (full scale 1).
constexpr int MIX_VOLUME = MIX_MAX_VOLUME / 2;
constexpr float OUTPUT_GAIN = 1.6f;
constexpr float OUTPUT_CEILING = 0.94f;
constexpr float LIMITER_RELEASE_SECONDS = 0.12f;
// A playback's rate glides to the one asked for with this time constant.
constexpr float RATE_GLIDE_SECONDS = 0.06f;

// A mixing channel's resampler: an effect's samples played at a rate of their
// own, gliding to the rate asked for. The chunk itself loops for ever under
// it; the playback ends when the resampler has read its last pass, which it
// reports as the channel's completion. The game thread sets `target`; the
// audio thread owns the rest once the effect is registered.
struct RateGlide {
  std::atomic<float> target{1};
  std::atomic<bool> finished{false};  // the last pass has been read
  SdlSound::Impl* mixer = nullptr;
  int index = 0;
  const Sint16* samples = nullptr;  // the part played, interleaved stereo
  std::uint32_t frames = 0;
  int passesLeft = 0;  // after the current one
  double cursor = 0;   // frames into the part
  float rate = 1;
  float step = 0;  // the glide's share per output frame
};
void glideFinished(RateGlide& g);

// SDL_mixer hands the effect the chunk's samples for the next `len` bytes;
// they are replaced by the part read at the glide's own rate.
void SDLCALL glideEffect(int, void* stream, int len, void* udata) {
  RateGlide& g = *static_cast<RateGlide*>(udata);
  auto* out = static_cast<Sint16*>(stream);
  const int frames = len / 4;
  int i = 0;
  if (g.samples && g.frames >= 2 && !g.finished.load(std::memory_order_relaxed)) {
    const float target = g.target.load(std::memory_order_relaxed);
    for (; i < frames; ++i) {
      g.rate += (target - g.rate) * g.step;
      const auto i0 = static_cast<std::uint32_t>(g.cursor);
      const std::uint32_t i1 = i0 + 1 < g.frames ? i0 + 1 : (g.passesLeft > 0 ? 0 : i0);
      const auto f = static_cast<float>(g.cursor - i0);
      for (int c = 0; c < 2; ++c) {
        const float a = g.samples[2 * i0 + c], b = g.samples[2 * i1 + c];
        out[2 * i + c] = static_cast<Sint16>(a + (b - a) * f);
      }
      g.cursor += g.rate;
      if (g.cursor >= g.frames) {
        if (g.passesLeft == 0) {
          ++i;
          glideFinished(g);
          break;
        }
        --g.passesLeft;
        g.cursor -= g.frames;
      }
    }
  }
  std::fill(out + 2 * i, out + 2 * frames, Sint16{0});
}

// The output after everything is mixed (16-bit samples): brought up to its
// level, every peak above the ceiling taken down at once and the gain let back
// up slowly.
struct Limiter {
  int channels = 2;
  float gain = 1;
  float release = 0;  // share of the way back to 1 per frame
};

void SDLCALL limitOutput(void* udata, Uint8* stream, int len) {
  Limiter& l = *static_cast<Limiter*>(udata);
  auto* s = reinterpret_cast<Sint16*>(stream);
  const int samples = len / 2;
  const int ch = std::max(1, l.channels);
  constexpr float FULL = 32767.0f, CEILING = OUTPUT_CEILING * FULL;
  for (int i = 0; i + ch <= samples; i += ch) {
    float peak = 0;
    for (int c = 0; c < ch; ++c) peak = std::max(peak, std::fabs(static_cast<float>(s[i + c])) * OUTPUT_GAIN);
    if (peak * l.gain > CEILING) l.gain = CEILING / peak;
    for (int c = 0; c < ch; ++c) s[i + c] = static_cast<Sint16>(std::lround(s[i + c] * OUTPUT_GAIN * l.gain));
    l.gain += (1 - l.gain) * l.release;
  }
}

}  // namespace

struct SdlSound::Impl {
  std::thread::id gameThread = std::this_thread::get_id();
  int frequency = FREQUENCY;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  int frameBytes = 4;

  // Who plays on each mixing channel, and channels halted since the last
  // delivery (a completion of theirs may still be queued, so they are not
  // handed out again before it has been drained).
  std::array<std::shared_ptr<SdlChannel>, CHANNEL_COUNT> occupant{};
  std::array<bool, CHANNEL_COUNT> halted{};
  std::shared_ptr<SdlChannel> music;
  // The stream loops by itself, so that its end runs into its start without a
  // gap; a pass's end is seen as the position going back. The playback that
  // follows waits here, running, for the next play of the music from 0 (the
  // completion handler's), and is halted if nobody asks for it.
  std::shared_ptr<SdlChannel> adoptable;
  double lastMusicPosition = 0;
  std::set<class SdlSoundBase*> sounds;  // live sounds, released when the mixer closes

  // Every playback record, made with the mixer; one only the pool holds has
  // ended or stopped and is handed out again: a play takes nothing from the heap.
  std::array<std::shared_ptr<SdlChannel>, POOLED_CHANNELS> pool;
  std::vector<std::shared_ptr<SdlChannel>> done;  // room for the ended ones of a delivery
  // A record for a new playback of `sound` (by `owner`), as good as new.
  std::shared_ptr<SdlChannel> freeChannel(const void* owner, const std::string& sound);

  // Completions from the audio thread: one producer (the audio thread), one
  // consumer (the game thread).
  static constexpr unsigned RING = 256;
  std::array<std::atomic<int>, RING> ring{};
  std::atomic<unsigned> head{0}, tail{0};

  void push(int event) {
    const unsigned h = head.load(std::memory_order_relaxed);
    if (h - tail.load(std::memory_order_acquire) >= RING) return;  // cannot happen with 17 sources
    ring[h % RING].store(event, std::memory_order_relaxed);
    head.store(h + 1, std::memory_order_release);
  }
  // Hands each queued completion to `each`, oldest first.
  template <typename F>
  void drain(F&& each) {
    unsigned t = tail.load(std::memory_order_relaxed);
    const unsigned h = head.load(std::memory_order_acquire);
    for (; t != h; ++t) each(ring[t % RING].load(std::memory_order_relaxed));
    tail.store(t, std::memory_order_release);
  }

  // Each mixing channel's resampler, and the output's limiter.
  std::array<RateGlide, CHANNEL_COUNT> glides;
  Limiter limiter;
  bool stereo16 = true;  // the output is 16-bit stereo (what the resampler reads)

  void halt(SdlChannel& ch);
  void stopAll();
  // Stops the playbacks of `owner` (nullptr: every one), the music's included.
  void stopPlaybacks(const void* owner);
};

namespace {

std::atomic<SdlSound::Impl*> activeMixer{nullptr};

void glideFinished(RateGlide& g) {
  g.finished.store(true, std::memory_order_relaxed);
  g.mixer->push(GLIDE_EVENT + g.index);
}

// SDL_mixer readies its decoders on first use without a lock: two files read at
// once (effects decode on threads of their own) could find none ("Unrecognized
// audio format") and stay silent. One read at a time.
std::mutex readingFiles;

// SDL_mixer also calls these on the calling thread when a playback is halted;
// those are stops, not completions, and are left out.
void SDLCALL channelFinished(int channel) {
  SdlSound::Impl* m = activeMixer.load(std::memory_order_acquire);
  if (m && std::this_thread::get_id() != m->gameThread) m->push(channel);
}

void SDLCALL musicFinished() {
  SdlSound::Impl* m = activeMixer.load(std::memory_order_acquire);
  if (m && std::this_thread::get_id() != m->gameThread) m->push(MUSIC_EVENT);
}

double nowMs() {
  return static_cast<double>(SDL_GetTicks64());
}

struct SdlChannel : SoundChannel {
  SdlSound::Impl* mixer = nullptr;  // non-owning; outlives the channel's use
  const void* owner = nullptr;      // the sound
  std::string sound;
  int index = MUSIC_EVENT;      // mixing channel, or MUSIC_EVENT for the stream
  Mix_Music* stream = nullptr;  // the music's, non-owning
  double start = 0, length = 0;
  int loops = 0, passesDone = 0;
  double passStartedAt = 0;  // SDL ticks
  bool stopped = false, ended = false;
  double stoppedAt = 0;

  // Taken from the pool for a new playback: everything above as new, its old handlers gone.
  void reuse(SdlSound::Impl* m, const void* by, const std::string& name) {
    soundComplete.disconnectAll();
    mixer = m, owner = by, sound = name, index = MUSIC_EVENT, stream = nullptr;
    start = length = passStartedAt = stoppedAt = 0;
    loops = passesDone = 0;
    stopped = ended = false;
    rate_ = 1;
    glide = nullptr;
  }
  // The rate glide of an effect's steady part (null: played as made).
  struct RateGlide* glide = nullptr;
  void setRate(double r) override;

  double passLength() const { return std::max(1.0, length - start); }
  double position() const override {
    if (stopped) return stoppedAt;
    if (ended) return length;
    if (stream && mixer->music.get() == this) {
      const double s = Mix_GetMusicPosition(stream);
      if (s >= 0) return std::min(length, s * 1000.0);
    }
    const double e = nowMs() - passStartedAt;
    if (index == MUSIC_EVENT) return std::min(length, start + e);
    // Effects loop inside SDL_mixer: fold the time into the current pass.
    if (e >= passLength() * (loops + 1 - passesDone)) return length;
    return start + std::fmod(e, passLength());
  }
  int loopsLeft() const override {
    if (stopped || ended) return 0;
    if (index == MUSIC_EVENT) return loops - passesDone;
    const int passes = static_cast<int>((nowMs() - passStartedAt) / passLength());
    return std::max(0, loops - passes);
  }
  bool playing() const override { return !stopped && !ended; }
  void stop() override {
    if (stopped || ended) return;
    stoppedAt = position();
    stopped = true;
    mixer->halt(*this);
  }
};

void SdlChannel::setRate(double r) {
  rate_ = r;
  // Only while this playback still holds its mixing channel.
  if (glide && playing() && index >= 0 && mixer->occupant[static_cast<std::size_t>(index)].get() == this)
    glide->target.store(static_cast<float>(r), std::memory_order_relaxed);
}

}  // namespace

std::shared_ptr<SdlChannel> SdlSound::Impl::freeChannel(const void* owner, const std::string& sound) {
  auto it = std::find_if(pool.begin(), pool.end(), [](const auto& c) { return c.use_count() == 1; });
  // More held at once than the pool keeps: this one is made and let go.
  std::shared_ptr<SdlChannel> ch = it != pool.end() ? *it : std::make_shared<SdlChannel>();
  ch->reuse(this, owner, sound);
  return ch;
}

void SdlSound::Impl::halt(SdlChannel& ch) {
  if (ch.index == MUSIC_EVENT) {
    if (music.get() != &ch) return;
    Mix_HaltMusic();
    music.reset();
  } else {
    if (occupant[ch.index].get() != &ch) return;
    Mix_HaltChannel(ch.index);
    occupant[ch.index].reset();
    halted[ch.index] = true;
  }
}

void SdlSound::Impl::stopAll() {
  if (adoptable) {
    adoptable.reset();
    Mix_HaltMusic();
  }
  stopPlaybacks(nullptr);
}

void SdlSound::Impl::stopPlaybacks(const void* owner) {
  auto stop = [owner](std::shared_ptr<SdlChannel> ch) {  // a copy: a stop lets go of the slot's hold on it
    if (ch && (!owner || ch->owner == owner)) ch->stop();
  };
  for (const std::shared_ptr<SdlChannel>& ch : occupant) stop(ch);
  stop(music);
}

// A sound made by this mixer; released (made silent) if the mixer closes first.
class SdlSoundBase : public Sound {
 public:
  SdlSoundBase(SdlSound::Impl& mixer, std::string className) : Sound(std::move(className)), mixer_(&mixer) {
    mixer_->sounds.insert(this);
  }
  ~SdlSoundBase() override {
    if (mixer_) mixer_->sounds.erase(this);
  }
  // The mixer is closing: halt, free the samples, and stay silent from now on.
  void release() {
    freeData();
    mixer_ = nullptr;
  }

 protected:
  std::shared_ptr<SoundChannel> silent() {
    std::shared_ptr<SdlChannel> ch = mixer_ ? mixer_->freeChannel(this, className()) : std::make_shared<SdlChannel>();
    ch->sound = className();
    ch->owner = nullptr;  // nothing of it to halt
    ch->stopped = true;   // never plays, never completes
    return ch;
  }
  virtual void freeData() = 0;  // halts its playbacks and frees its samples
  void haltMine() {
    if (mixer_) mixer_->stopPlaybacks(this);
  }
  SdlSound::Impl* mixer_;  // non-owning; null once the mixer has closed
};

namespace {

class MusicSound : public SdlSoundBase {
 public:
  // `bytes` is the file; the stream reads from it while it plays.
  MusicSound(SdlSound::Impl& mixer, std::string className, std::string bytes)
      : SdlSoundBase(mixer, std::move(className)), bytes_(std::move(bytes)) {
    if (bytes_.empty()) return;
    std::lock_guard lock(readingFiles);
    music_ = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size())), 1);
    if (!music_) std::cerr << "tightspot: sound '" << this->className() << "': " << Mix_GetError() << "\n";
    if (music_) length_ = std::max(0.0, Mix_MusicDuration(music_) * 1000.0);
  }
  ~MusicSound() override { freeData(); }
  void freeData() override {
    haltMine();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
  }
  double length() const override { return length_; }
  std::shared_ptr<SoundChannel> play(double startMs, int loops) override {
    if (!music_ || !mixer_) return silent();
    if (mixer_->adoptable && mixer_->adoptable->owner == this && startMs <= 0 && loops == 0) {
      mixer_->music = std::move(mixer_->adoptable);  // already playing from 0
      return mixer_->music;
    }
    mixer_->adoptable.reset();
    if (mixer_->music) mixer_->music->stop();  // one stream at a time
    std::shared_ptr<SdlChannel> ch = mixer_->freeChannel(this, className());
    ch->stream = music_;
    ch->length = length_;
    ch->start = std::clamp(startMs, 0.0, length_);
    ch->loops = std::max(0, loops);
    if (!startStream(*ch)) return silent();
    mixer_->music = ch;
    return ch;
  }
  // Starts (or, for a further pass, restarts) the stream at the channel's start.
  static bool startStream(SdlChannel& ch) {
    ch.passStartedAt = nowMs();
    ch.mixer->lastMusicPosition = ch.start;
    if (Mix_FadeInMusicPos(ch.stream, -1, 0, ch.start / 1000.0) == 0) return true;
    std::cerr << "tightspot: cannot play '" << ch.sound << "': " << Mix_GetError() << "\n";
    return false;
  }

 private:
  std::string bytes_;
  Mix_Music* music_ = nullptr;
  double length_ = 0;
};

class EffectSound : public SdlSoundBase {
 public:
  // The file is decoded on a thread of its own, so that the start-up does not
  // wait for it; the first use waits if it has not finished.
  EffectSound(SdlSound::Impl& mixer, std::string className, std::string bytes)
      : SdlSoundBase(mixer, std::move(className)) {
    if (bytes.empty()) return;
    decoding_ = std::async(std::launch::async, [bytes = std::move(bytes), name = this->className()] {
      std::lock_guard lock(readingFiles);
      Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
      if (!chunk) std::cerr << "tightspot: sound '" << name << "': " << Mix_GetError() << "\n";
      return chunk;
    });
  }
  ~EffectSound() override { freeData(); }
  void freeData() override {
    decoded();
    haltMine();
    for (auto& [offset, part] : parts_) Mix_FreeChunk(part);  // views into chunk_, which frees the samples
    parts_.clear();
    if (chunk_) Mix_FreeChunk(chunk_);
    chunk_ = nullptr;
  }
  double length() const override {
    decoded();
    return length_;
  }
  std::shared_ptr<SoundChannel> play(double startMs, int loops) override {
    decoded();
    if (!chunk_ || !mixer_) return silent();
    const double start = std::clamp(startMs, 0.0, length_);
    Mix_Chunk* chunk = partFrom(start);
    const int index = freeChannel();
    if (!chunk || index < 0) return silent();
    // Every pass is read by the channel's resampler, so that its rate can
    // change; the chunk itself loops for ever under it.
    RateGlide* glide = nullptr;
    if (mixer_->stereo16 && chunk->alen >= 8) {
      RateGlide& g = mixer_->glides[static_cast<std::size_t>(index)];
      g.mixer = mixer_;
      g.index = index;
      g.samples = reinterpret_cast<const Sint16*>(chunk->abuf);
      g.frames = chunk->alen / 4;
      g.passesLeft = std::max(0, loops);
      g.cursor = 0;
      g.rate = 1;
      g.step = 1 - std::exp(-1.0f / (RATE_GLIDE_SECONDS * static_cast<float>(mixer_->frequency)));
      g.target.store(1, std::memory_order_relaxed);
      g.finished.store(false, std::memory_order_relaxed);
      if (Mix_RegisterEffect(index, glideEffect, nullptr, &g) != 0) glide = &g;
    }
    if (Mix_PlayChannel(index, chunk, glide ? -1 : std::max(0, loops)) < 0) {
      if (glide) Mix_UnregisterAllEffects(index);
      return silent();
    }
    std::shared_ptr<SdlChannel> ch = mixer_->freeChannel(this, className());
    ch->index = index;
    ch->length = length_;
    ch->start = start;
    ch->loops = std::max(0, loops);
    ch->passStartedAt = nowMs();
    ch->glide = glide;
    mixer_->occupant[index] = ch;
    return ch;
  }

 private:
  void decoded() const {
    if (!decoding_.valid()) return;
    chunk_ = decoding_.get();
    if (chunk_ && mixer_) length_ = framesOf(chunk_->alen) * 1000.0 / mixer_->frequency;
  }
  std::uint32_t framesOf(std::uint32_t bytes) const { return bytes / static_cast<std::uint32_t>(mixer_->frameBytes); }
  // The samples from `startMs` to the end, as a chunk of their own (made once
  // per start position; it shares the whole sound's samples).
  Mix_Chunk* partFrom(double startMs) {
    const auto frame = static_cast<std::uint32_t>(std::llround(startMs * mixer_->frequency / 1000.0));
    if (frame == 0) return chunk_;
    const std::uint32_t total = framesOf(chunk_->alen);
    if (frame >= total) return nullptr;
    auto [it, added] = parts_.try_emplace(frame, nullptr);
    if (added) {
      const std::uint32_t offset = frame * static_cast<std::uint32_t>(mixer_->frameBytes);
      it->second = Mix_QuickLoad_RAW(chunk_->abuf + offset, chunk_->alen - offset);
      if (it->second) it->second->volume = chunk_->volume;
    }
    return it->second;
  }
  int freeChannel() const {
    for (int i = 0; i < CHANNEL_COUNT; ++i)
      if (!mixer_->occupant[i] && !mixer_->halted[i]) return i;
    return -1;
  }

  mutable std::future<Mix_Chunk*> decoding_;
  mutable Mix_Chunk* chunk_ = nullptr;
  mutable double length_ = 0;
  std::map<std::uint32_t, Mix_Chunk*> parts_;
};

}  // namespace

std::unique_ptr<SdlSound> SdlSound::open(std::string& error, std::thread::id gameThread) {
  if (activeMixer.load()) {
    error = "the audio device is already open";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(FREQUENCY, AUDIO_S16SYS, 2, BUFFER_FRAMES) != 0) {
    error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->gameThread = gameThread;
  Mix_QuerySpec(&impl->frequency, &impl->format, &impl->channels);
  impl->frameBytes = SDL_AUDIO_BITSIZE(impl->format) / 8 * impl->channels;
  Mix_AllocateChannels(CHANNEL_COUNT);
  impl->stereo16 = impl->format == AUDIO_S16SYS && impl->channels == 2;
  if (impl->format == AUDIO_S16SYS) {
    Mix_Volume(-1, MIX_VOLUME);
    Mix_VolumeMusic(MIX_VOLUME);
    impl->limiter.channels = impl->channels;
    impl->limiter.release = 1 - std::exp(-1.0f / (LIMITER_RELEASE_SECONDS * static_cast<float>(impl->frequency)));
    Mix_SetPostMix(limitOutput, &impl->limiter);
  }
  for (auto& ch : impl->pool) {
    ch = std::make_shared<SdlChannel>();
    ch->soundComplete.reserve(2);
  }
  impl->done.reserve(CHANNEL_COUNT + 2);
  activeMixer.store(impl.get(), std::memory_order_release);
  Mix_ChannelFinished(channelFinished);
  Mix_HookMusicFinished(musicFinished);
  return std::unique_ptr<SdlSound>(new SdlSound(std::move(impl)));
}

SdlSound::SdlSound(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlSound::~SdlSound() {
  impl_->stopAll();
  for (SdlSoundBase* s : std::set<SdlSoundBase*>(impl_->sounds)) s->release();
  Mix_ChannelFinished(nullptr);
  Mix_HookMusicFinished(nullptr);
  Mix_SetPostMix(nullptr, nullptr);
  activeMixer.store(nullptr, std::memory_order_release);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<Sound> SdlSound::createSound(const std::string& className, Kind kind) {
  // A file that is missing is reported by read(), one that cannot be decoded
  // by the sound; either stays silent.
  std::string bytes = dataFiles().read(soundFile(className)).value_or(std::string());
  if (kind == Kind::Music) return std::make_unique<MusicSound>(*impl_, className, std::move(bytes));
  return std::make_unique<EffectSound>(*impl_, className, std::move(bytes));
}

void SdlSound::applyGain(Kind kind, double gain) {
  // The player's volume scales the mix's own level, which keeps its headroom
  // (where the limiter is on, half the full level).
  const int full = impl_->format == AUDIO_S16SYS ? MIX_VOLUME : MIX_MAX_VOLUME;
  const int volume = static_cast<int>(std::lround(gain * full));
  if (kind == Kind::Music)
    Mix_VolumeMusic(volume);
  else
    Mix_Volume(-1, volume);  // every channel, the effects' playbacks
}

void SdlSound::stopAll() {
  impl_->stopAll();
}

// The looping stream went back to its start: another pass, or the end of the
// playback with its successor waiting to be adopted.
static void musicWrapped(SdlSound::Impl& m, double position, std::vector<std::shared_ptr<SdlChannel>>& done) {
  std::shared_ptr<SdlChannel> ch = m.music;
  if (ch->passesDone < ch->loops) {
    ++ch->passesDone;
    if (ch->start > 0) Mix_SetMusicPosition(ch->start / 1000.0);
    ch->passStartedAt = nowMs();
    return;
  }
  std::shared_ptr<SdlChannel> next = m.freeChannel(ch->owner, ch->sound);
  next->stream = ch->stream;
  next->length = ch->length;
  next->passStartedAt = nowMs() - position;
  m.adoptable = next;
  m.music.reset();
  ch->ended = true;
  done.push_back(std::move(ch));
}

void SdlSound::deliverCompletions() {
  Impl& m = *impl_;
  // The list of ended playbacks keeps its room from one delivery to the next.
  std::vector<std::shared_ptr<SdlChannel>> done = std::move(m.done);
  done.clear();
  if (m.music && m.music->stream) {
    const double s = Mix_GetMusicPosition(m.music->stream);
    if (s >= 0) {
      const double position = s * 1000;
      if (position + 1 < m.lastMusicPosition) musicWrapped(m, position, done);
      m.lastMusicPosition = position;
    }
  }
  m.drain([&m, &done](int event) {
    if (event == MUSIC_EVENT) {
      // The end of a stream halted before this drain, when another has
      // started since, finds the new one still playing.
      std::shared_ptr<SdlChannel> ch = m.music;
      if (!ch || Mix_PlayingMusic()) return;
      m.music.reset();
      ch->ended = true;
      done.push_back(std::move(ch));
    } else if (event >= 0 && event < CHANNEL_COUNT) {
      std::shared_ptr<SdlChannel> ch = std::move(m.occupant[event]);
      if (!ch) return;
      ch->ended = true;
      done.push_back(std::move(ch));
    } else if (event >= GLIDE_EVENT && event < GLIDE_EVENT + CHANNEL_COUNT) {
      // The resampler read the last pass: the looping chunk under it stops.
      // (A stop since then has already halted it, and a new playback on the
      // channel has a resampler not finished.)
      const int index = event - GLIDE_EVENT;
      std::shared_ptr<SdlChannel>& slot = m.occupant[static_cast<std::size_t>(index)];
      if (!slot || !slot->glide || !m.glides[static_cast<std::size_t>(index)].finished.load()) return;
      std::shared_ptr<SdlChannel> ch = std::move(slot);
      Mix_HaltChannel(index);
      ch->ended = true;
      done.push_back(std::move(ch));
    }
  });
  // Every completion of a halted channel has been drained: it may be used again.
  m.halted.fill(false);
  for (auto& ch : done) ch->soundComplete.emit();
  done.clear();
  m.done = std::move(done);
  if (m.adoptable) {  // nobody played the music on
    m.adoptable.reset();
    if (!m.music) Mix_HaltMusic();
  }
}

std::vector<SoundMixer::PlaybackInfo> SdlSound::playbacks() const {
  std::vector<PlaybackInfo> out;
  if (impl_->music) out.push_back({impl_->music->sound, impl_->music->position(), impl_->music->loopsLeft()});
  for (const auto& ch : impl_->occupant)
    if (ch) out.push_back({ch->sound, ch->position(), ch->loopsLeft()});
  return out;
}

std::unique_ptr<SoundMixer> openSoundMixer(const std::function<std::int64_t()>& clock, std::thread::id gameThread) {
  std::string error;
  if (auto mixer = SdlSound::open(error, gameThread)) return mixer;
  std::cerr << "tightspot: no audio device (" << error << "); playing without sound\n";
  return std::make_unique<HeadlessSound>(clock);
}

}  // namespace ts
