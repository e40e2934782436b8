// tightspot: the game. See README.md for the options.
#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>
#include <regex>

#include "../platform/ArtLibrary.h"
#include "../platform/sdl/EntryPoint.h"
#include "../platform/sdl/SdlSystem.h"
#include "App.h"

// The largest side of a window or screenshot, in pixels.
constexpr int MAX_SIDE = 16384;

// Parses the command line into AppOptions, checks what the parser cannot, then builds the App and
// returns its exit code. Help and version exit with 0, a usage error with 2, and an exception from
// building or running the App with 3.
int main(int argc, char** argv) {
  // Comes before parsing, so that usage errors take this route too.
  ts::routeMessagesToSystemLog();  // on a phone, where standard error is seen by no one
  CLI::App cli{"Tight Spot: a top-down car-parking game"};
  AppOptions options;
  std::string size, seed;
  auto* headlessOpt =
      cli.add_flag("--headless", options.headless, "Run without a window or audio; ticks run as fast as they can");
  auto* scriptOpt = cli.add_option("--script", options.script, "Run the commands of FILE ('-' for standard input)");
  auto* replayOpt = cli.add_option("--replay", options.replay,
                                   "Play the recorded run of FILE; with --headless check it and print its result as "
                                   "one JSON line (exit 0 for a valid replay, 2 for a malformed one)");
  // An option can only exclude one that is already registered, so --replay is added first and its
  // pointer kept.
  cli.add_option("--record", options.record, "Write each finished run of a level to FILE, as a replay")
      ->excludes(replayOpt);
  cli.add_option("--size", size, "Screen size WxH (default 1280x720; in full screen, the display's)");
  cli.add_flag("--fullscreen", options.fullscreen, "Cover the whole display");
  // Kept as text so that an absent seed stays distinct from 0. The validator returns an empty
  // string to accept: "12x" fails because conversion stops before the end, and
  // 18446744073709551616 because it overflows 64 bits.
  cli.add_option("--seed", seed, "Seed of the random source, 0 to 2^64-1 (random when not given)")
      ->check(CLI::Validator(
          [](std::string& s) {
            std::uint64_t v = 0;
            const bool digits = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            return digits && ec == std::errc{} && end == s.data() + s.size() ? "" : "a whole number from 0 to 2^64-1";
          },
          "UINT64"));
  cli.add_option("--data-dir", options.dataDir,
                 "Where saved progress lives (default: the user's data directory; headless runs keep it in memory)");
  cli.add_option("--config-dir", options.configDir,
                 "Where the settings file lives (default: the user's configuration folder; headless runs keep the "
                 "settings in memory)");
  cli.add_option("--lang", options.lang, "Show the texts in language CODE (en, de; default: the system's)");
  cli.add_option("--data", options.data,
                 "Read the game's data (art, levels, sounds) from DIR (default: the data installed with the program)");
  // The range applies only to a value that is given; without the option the level stays 0, which
  // means the title screen.
  cli.add_option("--level", options.level, "Start level N (1 to 20) at once")->check(CLI::Range(1, 20));
  cli.add_option("--promo-server", options.promoServer,
                 "Fetch the promotion feed from URL (https, or http on 127.0.0.1)");
  cli.add_option("--promo-dir", options.promoDir, "Serve the promotion feed and its pictures from the files under DIR");
  // The excluded options are looked up by name at once, so both must be registered above this
  // flag.
  cli.add_flag("--offline", options.offline, "Make no network request: no promotion feed and no pictures")
      ->excludes("--promo-server")
      ->excludes("--promo-dir");
  cli.add_flag("--debug-physics", options.debugPhysics, "Draw the physics shapes over the level");
  cli.add_option("--ads", options.ads,
                 "Ad service: none (default, no ads on this device) or house (the game's own banner and interstitial)")
      ->check(CLI::IsMember({"none", "house"}));
  cli.add_option("--ads-load-ms", options.adsLoadMs,
                 "House ads: milliseconds an interstitial takes to load (default 1000)")
      ->check(CLI::Range(0, 600000));
  bool windowed = false;
  cli.add_flag("--windowed", windowed, "Play in a window (the default; F11 or Alt+Enter switch full screen)")
      ->excludes("--fullscreen");
  cli.add_option("--density", options.density,
                 "Headless: draw screenshots at D output pixels per screen pixel, as a high-density display does")
      ->check(CLI::Range(0.25, 8.0));
  cli.set_version_flag("--version", std::string("tightspot ") + TIGHTSPOT_VERSION);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version also arrive here as exceptions, with status 0. The library's various error
    // codes all become 2.
    const int status = cli.exit(e);
    return status == 0 ? 0 : 2;  // --help, or a usage error
  }

  // Nothing else would ever end a headless run.
  if (options.headless && options.script.empty() && options.replay.empty()) {
    std::cerr << "--headless requires --script or --replay\n" << cli.help();
    return 2;
  }
  (void)headlessOpt;
  (void)scriptOpt;
  if (!size.empty()) {
    std::smatch m;
    // The whole text must match. Five digits at most keep std::stoi within int, and a mismatch
    // becomes 0 so that the one range check below refuses it: "20000x100" matches but exceeds
    // MAX_SIDE.
    const bool matched = std::regex_match(size, m, std::regex(R"((\d{1,5})x(\d{1,5}))"));
    options.width = matched ? std::stoi(m[1]) : 0;
    options.height = matched ? std::stoi(m[2]) : 0;
    if (options.width < 1 || options.height < 1 || options.width > MAX_SIDE || options.height > MAX_SIDE) {
      std::cerr << "tightspot: --size must be WxH, each from 1 to " << MAX_SIDE << ", for example 1280x720\n";
      return 2;
    }
  }
  // The range check lets a value that is not a number through.
  if (!(options.density >= 0.25 && options.density <= 8.0)) {
    // NaN compares false with both bounds, so the negated test catches it where "below or above"
    // would not.
    std::cerr << "tightspot: --density must be a number from 0.25 to 8\n";
    return 2;
  }
  // Cannot throw here, since the validator has already accepted the text as a 64-bit number.
  if (!seed.empty()) options.seed = std::stoull(seed);
  options.windowed = windowed;
  // 0 x 0 asks for the display's size; an explicit --size is kept. A headless App turns 0 x 0 back
  // into the default size.
  if (options.fullscreen && size.empty()) options.width = options.height = 0;

  try {
    // The constructor already opens files and, with --level, loads everything and starts the
    // level, so it belongs inside the try as much as run() does.
    App app(options);
    return app.run();
  } catch (const ts::ArtError& e) {
    std::cerr << "tightspot: art: " << e.what() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "tightspot: " << e.what() << "\n";
  }
  // Reached only after a caught exception.
  return 3;
}
