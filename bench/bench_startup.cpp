// The tightspot program itself, started in a window (SDL's dummy video driver
// unless a display is set) under /usr/bin/time, which gives its peak resident
// memory. (The benchmark's own wait4 would not do: a process started from
// this large one is charged this one's memory at its exec.)
//
//   BM_StartUp     `tightspot --script -` with "tick 1" and "dump": start-up,
//                  the title screen, one tick and one presented frame, then
//                  the state printed. first_frame_ms is the time from the
//                  spawn to the first byte of that print (the frame is
//                  presented before it); peak_mb the process's peak resident
//                  memory.
//   BM_PeakMemory  `tightspot --level N` with the level with the most walls
//                  and a replay in the window of TIGHTSPOT_REPLAY_SECONDS of
//                  game time (2 by default; tools/bench.sh asks for the
//                  minute, 1800 ticks): Up and Right held, life topped up.
//                  peak_mb and the wall time. BM_PeakMemoryLarge: the same
//                  in a window of 2560 x 1440.
//
// And in a real window (tools/bench.sh runs these under Xvfb with
// SDL_VIDEODRIVER=x11; with the dummy driver, as in CI, they only show that
// they run):
//   BM_StartUpWindow/A  BM_StartUp's run: first_frame_ms, the median from the
//                  spawn to the first byte of the dump, and the slowest. A=0:
//                  the audio driver the environment names (SDL_AUDIODRIVER,
//                  dummy in tools/bench.sh); A=1: none named, SDL's own search
//                  (on a machine without a sound server or card it tries each
//                  driver and finds none).
//   BM_DriveMemory/W/H  `tightspot --level N --size WxH` playing level N's
//                  reference drive (its checks left out: a window's clock is
//                  real, so the script's ticks outrun it) for every level of
//                  TIGHTSPOT_MEMORY_DRIVES ("all", or numbers; unset: the
//                  first 300 ticks of level 1's). peak_mb: the largest peak of
//                  those runs, worst_level its level.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "BenchGame.h"

extern char** environ;

constexpr const char* TIME_PROGRAM = "/usr/bin/time";  // Debian's time

namespace {

struct Run {
  bool ok = false;
  double firstOutputSeconds = 0, totalSeconds = 0, peakMegabytes = 0;
};

// Runs the game with `script` on its standard input; `withoutAudioDriver`
// leaves SDL_AUDIODRIVER out of its environment.
Run runGame(const std::vector<std::string>& args, const std::string& script, bool withoutAudioDriver = false) {
  using Clock = std::chrono::steady_clock;
  Run run;
  int in[2], out[2];
  if (pipe(in) != 0) return run;
  if (pipe(out) != 0) {
    close(in[0]), close(in[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string memoryFile =
      (std::filesystem::temp_directory_path() / ("tightspot_bench_rss_" + std::to_string(getpid()))).string();
  std::vector<std::string> all{TIME_PROGRAM, "-f", "%M",     "-o", memoryFile,   TIGHTSPOT_BINARY,
                               "--script",   "-",  "--seed", "1",  "--data-dir", bench::scratchDataDir()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (!withoutAudioDriver || std::string_view(*e).rfind("SDL_AUDIODRIVER=", 0) != 0) env.push_back(*e);
  env.push_back(nullptr);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TIME_PROGRAM, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (spawned != 0) {
    close(in[1]), close(out[0]);
    return run;
  }
  // The whole script at once, then end of input.
  const char* p = script.data();
  for (std::size_t left = script.size(); left > 0;) {
    const ssize_t n = write(in[1], p, left);
    if (n <= 0) break;
    p += n, left -= static_cast<std::size_t>(n);
  }
  close(in[1]);
  char buffer[4096];
  bool first = true;
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    if (first) {
      run.firstOutputSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
      first = false;
    }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.totalSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  std::ifstream memory(memoryFile);
  double kilobytes = 0;
  memory >> kilobytes;
  std::filesystem::remove(memoryFile);
  run.peakMegabytes = kilobytes / 1024;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && kilobytes > 0;
  return run;
}

void BM_StartUp(benchmark::State& state) {
  double first = 0, peak = 0;
  for (auto _ : state) {
    const Run run = runGame({}, "tick 1\ndump\n");
    if (!run.ok || run.firstOutputSeconds == 0) {
      state.SkipWithError("the game did not run through its script");
      return;
    }
    state.SetIterationTime(run.firstOutputSeconds);
    first += run.firstOutputSeconds;
    peak = std::max(peak, run.peakMegabytes);
  }
  state.counters["first_frame_ms"] = first / static_cast<double>(state.iterations()) * 1e3;
  state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window is 1280 x 720 unless `size` ("WxH") is given.
void peakMemory(benchmark::State& state, const std::string& size) {
  const char* env = std::getenv("TIGHTSPOT_REPLAY_SECONDS");
  const int seconds = env ? std::atoi(env) : 2;
  std::string script = "key down Up\nkey down Right\n";
  for (int second = 0; second < seconds; ++second) script += "set life 40\ntick 30\n";
  std::vector<std::string> args{"--level", std::to_string(bench::levelWithMostWalls())};
  if (!size.empty()) args.insert(args.end(), {"--size", size});
  double peak = 0;
  for (auto _ : state) {
    const Run run = runGame(args, script);
    if (!run.ok) {
      state.SkipWithError("the game did not run through its script");
      return;
    }
    state.SetIterationTime(run.totalSeconds);
    peak = std::max(peak, run.peakMegabytes);
  }
  state.counters["peak_mb"] = peak;
  state.counters["ticks"] = 30.0 * seconds;
}

void BM_PeakMemory(benchmark::State& state) {
  peakMemory(state, "");
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The same on a screen of 2560 x 1440, where every bitmap is four times the
// size: the level's cached car park above all.
void BM_PeakMemoryLarge(benchmark::State& state) {
  peakMemory(state, "2560x1440");
}
BENCHMARK(BM_PeakMemoryLarge)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_StartUpWindow(benchmark::State& state) {
  std::vector<double> firsts;
  double peak = 0;
  for (auto _ : state) {
    const Run run = runGame({}, "tick 1\ndump\n", state.range(0) == 1);
    if (!run.ok || run.firstOutputSeconds == 0) {
      state.SkipWithError("the game did not run through its script");
      return;
    }
    state.SetIterationTime(run.firstOutputSeconds);
    firsts.push_back(run.firstOutputSeconds * 1e3);
    peak = std::max(peak, run.peakMegabytes);
  }
  std::sort(firsts.begin(), firsts.end());
  state.counters["first_frame_ms"] = bench::percentile(firsts, 0.5);
  state.counters["first_frame_max_ms"] = firsts.back();
  state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_StartUpWindow)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Level `level`'s reference drive without its checks, cut after `maxTicks`
// ticks when that is positive.
std::string driveWithoutChecks(int level, int maxTicks) {
  std::istringstream in(bench::referenceDrive(level));
  std::string out;
  int ticks = 0;
  for (std::string line; std::getline(in, line) && (maxTicks <= 0 || ticks < maxTicks);) {
    if (line.rfind("expect", 0) == 0) continue;
    if (line.rfind("tick", 0) == 0) ticks += line.size() > 5 ? std::atoi(line.c_str() + 5) : 1;
    out += line + "\n";
  }
  return out;
}

void BM_DriveMemory(benchmark::State& state) {
  const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  const char* env = std::getenv("TIGHTSPOT_MEMORY_DRIVES");
  std::vector<int> levels;
  if (env && std::string(env) == "all") {
    levels = bench::levelsWithDrives();
  } else if (env) {
    std::istringstream words(env);
    for (int n; words >> n;) levels.push_back(n);
  } else {
    levels = {1};
  }
  const int maxTicks = env ? 0 : 300;
  double peak = 0, worst = 0;
  for (auto _ : state) {
    double seconds = 0;
    for (int level : levels) {
      const std::string script = driveWithoutChecks(level, maxTicks);
      if (script.empty()) continue;
      const Run run = runGame({"--level", std::to_string(level), "--size", size}, script);
      if (!run.ok) {
        state.SkipWithError(("level " + std::to_string(level) + ": the game did not run through its drive").c_str());
        return;
      }
      seconds += run.totalSeconds;
      if (run.peakMegabytes > peak) peak = run.peakMegabytes, worst = level;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["peak_mb"] = peak;
  state.counters["worst_level"] = worst;
  state.counters["drives"] = static_cast<double>(levels.size());
}
BENCHMARK(BM_DriveMemory)
    ->Args({1280, 720})
    ->Args({2560, 1440})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
