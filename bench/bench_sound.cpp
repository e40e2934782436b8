// Sound on SDL_mixer, with SDL's "disk" audio driver writing to /dev/null at
// the pace of a real device.
//
//   BM_MixingCost      the music and the engine's steady part play for two
//                      seconds while the game's thread only sleeps; counters:
//                      core_percent, the process's CPU time over the wall time
//                      (the audio thread's mixing and Vorbis decoding: the
//                      share of one core that sound costs).
//   BM_SoundStartUp    opening the device and creating Music, acc and hit, as
//                      the start-up does, and starting the music; counters:
//                      startup_ms, and rss_mb, how much the resident memory
//                      grows (the decoded effects, the music's stream).
//   BM_FrameSoundWork  what the game's thread does for sound in a frame while
//                      both play: deliver completions, read the music's
//                      position. Counters: mean_us and worst_us per frame; the
//                      worst shows whether a frame ever waits on the device.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sdl/SdlSound.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

double residentMegabytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * 4096.0 / (1 << 20);
}

// The disk driver for as long as one lives.
struct DiskAudio {
  std::string previous;
  DiskAudio() {
    if (const char* d = std::getenv("SDL_AUDIODRIVER")) previous = d;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  }
  ~DiskAudio() {
    if (previous.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
  }
};

struct Playing {
  DiskAudio disk;
  std::unique_ptr<ts::SdlSound> mixer;
  std::unique_ptr<ts::Sound> music, engine;
  std::shared_ptr<ts::SoundChannel> musicCh, engineCh;
  bool open(benchmark::State& state) {
    std::string error;
    mixer = ts::SdlSound::open(error);
    if (!mixer) {
      state.SkipWithError(("no audio: " + error).c_str());
      return false;
    }
    music = mixer->createSound("Music", ts::SoundMixer::Kind::Music);
    engine = mixer->createSound("acc", ts::SoundMixer::Kind::Effect);
    musicCh = music->play(0);
    engineCh = engine->play(1200, 999);
    return true;
  }
};

void BM_MixingCost(benchmark::State& state) {
  Playing p;
  if (!p.open(state)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the device settles
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = cpuSeconds();
    const auto w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    cpu += cpuSeconds() - c0;
    wall += std::chrono::duration<double>(Clock::now() - w0).count();
  }
  state.counters["core_percent"] = 100 * cpu / wall;
}
BENCHMARK(BM_MixingCost)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SoundStartUp(benchmark::State& state) {
  DiskAudio disk;
  double ms = 0, rss = 0;
  for (auto _ : state) {
    const double r0 = residentMegabytes();
    const auto t0 = Clock::now();
    std::string error;
    auto mixer = ts::SdlSound::open(error);
    if (!mixer) {
      state.SkipWithError(("no audio: " + error).c_str());
      return;
    }
    auto music = mixer->createSound("Music", ts::SoundMixer::Kind::Music);
    auto engine = mixer->createSound("acc", ts::SoundMixer::Kind::Effect);
    auto hit = mixer->createSound("hit", ts::SoundMixer::Kind::Effect);
    auto ch = music->play(0);
    ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the stream's buffers fill
    rss = std::max(rss, residentMegabytes() - r0);
  }
  state.counters["startup_ms"] = ms / state.iterations();
  state.counters["rss_mb"] = rss;
}
BENCHMARK(BM_SoundStartUp)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FrameSoundWork(benchmark::State& state) {
  Playing p;
  if (!p.open(state)) return;
  double total = 0, worst = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    p.mixer->deliverCompletions();
    benchmark::DoNotOptimize(p.musicCh->position());
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    total += us;
    worst = std::max(worst, us);
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(33));  // a frame's pace
  }
  state.counters["mean_us"] = total / std::max<std::int64_t>(frames, 1);
  state.counters["worst_us"] = worst;
}
BENCHMARK(BM_FrameSoundWork)->Iterations(90)->Unit(benchmark::kMillisecond);

}  // namespace
