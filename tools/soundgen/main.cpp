// soundgen: makes the game's sounds from their sources.
//
//   soundgen --root <repository>            write assets/sound/*.ogg
//   soundgen --root <repository> --check    fail (exit status 1) when the
//                                           sounds are stale
//   soundgen --root <repository> --measure  report loudness, peak, length
//                                           and loop seams of the files
//   soundgen --check-meter                  check the loudness meter against
//                                           the reference tones of BS.1770
//
// Inputs: assets/sound/src/<class name>.txt for Music, acc, hit, click and locked, and this
// tool's own code. Outputs: assets/sound/<class name>.ogg and
// assets/sound/sounds.sha256, which records the hash of the inputs and of each
// file made from them. Vorbis encoding depends on the machine's floating point,
// so --check compares hashes rather than encoding again: the sounds are stale
// when the inputs no longer give the recorded hash, or a file no longer has its
// recorded hash.
#include <sodium.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "Audio.h"
#include "Synth.h"

namespace fs = std::filesystem;
using namespace soundgen;

namespace {

struct Made {
  const char* className;
  Rendered (*render)(const Source&);
  float quality;
  int serial;
};
const Made SOUNDS[] = {
    {"Music", renderMusic, 0.4f, 0x4d757369}, {"acc", renderEngine, 0.5f, 0x61636300},
    {"hit", renderCrash, 0.5f, 0x68697400},   {"click", renderCue, 0.5f, 0x636c6b00},
    {"locked", renderCue, 0.5f, 0x6c636b00},
};

bool readFile(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

std::string sha256(const std::string& data) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  std::ostringstream s;
  for (unsigned char c : h) s << std::hex << std::setw(2) << std::setfill('0') << int(c);
  return s.str();
}

// The hash of everything the sounds are made from: the sources and this tool.
bool inputsHash(const fs::path& root, std::string& hash) {
  std::vector<fs::path> files;
  for (const Made& m : SOUNDS) files.push_back(fs::path("assets/sound/src") / (std::string(m.className) + ".txt"));
  for (const auto& e : fs::directory_iterator(root / "tools/soundgen")) files.push_back(fs::relative(e.path(), root));
  std::sort(files.begin(), files.end());
  std::string all;
  for (const fs::path& f : files) {
    std::string text;
    if (!readFile(root / f, text)) {
      std::cerr << "soundgen: cannot read " << (root / f).string() << "\n";
      return false;
    }
    all += f.generic_string() + "\n" + sha256(text) + "\n";
  }
  hash = sha256(all);
  return true;
}

std::string manifest(const std::string& inputs, const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out = "# Written by soundgen: the hash of its inputs, then of each sound made from them.\n";
  out += "inputs " + inputs + "\n";
  for (const auto& [name, hash] : files) out += name + " " + hash + "\n";
  return out;
}

int check(const fs::path& root, const std::string& inputs) {
  std::string recorded;
  if (!readFile(root / "assets/sound/sounds.sha256", recorded)) {
    std::cerr << "soundgen: no assets/sound/sounds.sha256\n";
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> files;
  for (const Made& m : SOUNDS) {
    const std::string name = std::string(m.className) + ".ogg";
    std::string bytes;
    if (!readFile(root / "assets/sound" / name, bytes)) {
      std::cerr << "soundgen: missing assets/sound/" << name << "\n";
      return 1;
    }
    files.emplace_back(name, sha256(bytes));
  }
  if (manifest(inputs, files) == recorded) return 0;
  std::cerr << "soundgen: the sounds in assets/sound differ from what their sources give; run soundgen --root "
               "<repository>\n";
  return 1;
}

void report(const std::string& name, const Audio& a, std::size_t loopFrom, bool loops) {
  std::cout << std::fixed << std::setprecision(2) << name << ": " << double(a.frames()) / RATE << " s, "
            << a.channels.size() << " channel(s), integrated " << integratedLoudness(a) << " LUFS, peak " << peakDbfs(a)
            << " dBFS, RMS " << rmsDbfs(a) << " dBFS";
  if (loopFrom > 0) {
    Audio part;
    for (const auto& ch : a.channels) part.channels.emplace_back(ch.begin() + loopFrom, ch.end());
    std::cout << "; steady part from " << double(loopFrom) / RATE << " s: " << integratedLoudness(part) << " LUFS";
  }
  if (loops) std::cout << "; loop seam " << seamRoughness(a, loopFrom) << " x the largest in-sound step";
  std::cout << "\n";
}

// BS.1770's reference: a 997 Hz sine at 0 dBFS reads -3.01 LUFS on one
// channel and 0.00 on two; the meter must agree within 0.1 LU.
int checkMeter() {
  Audio tone;
  tone.channels.assign(1, std::vector<float>(RATE * 5));
  for (int i = 0; i < RATE * 5; ++i) tone.channels[0][i] = static_cast<float>(std::sin(2 * M_PI * 997 * i / RATE));
  const double mono = integratedLoudness(tone);
  tone.channels.push_back(tone.channels[0]);
  const double stereo = integratedLoudness(tone);
  for (float& v : tone.channels[0]) v *= 0.1f;
  for (float& v : tone.channels[1]) v *= 0.1f;
  const double quiet = integratedLoudness(tone);
  std::cout << std::fixed << std::setprecision(3) << "997 Hz at 0 dBFS: mono " << mono << " LUFS, stereo " << stereo
            << " LUFS; at -20 dBFS: " << quiet << " LUFS\n";
  const bool ok = std::fabs(mono + 3.01) < 0.1 && std::fabs(stereo) < 0.1 && std::fabs(quiet + 20) < 0.1;
  if (!ok) std::cerr << "soundgen: the loudness meter is off the reference\n";
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Makes the game's sounds from their sources"};
  std::string rootArg = ".";
  bool checkOnly = false, measure = false, meter = false;
  app.add_option("--root", rootArg, "the repository's top directory");
  app.add_flag("--check", checkOnly, "only tell whether the committed sounds are stale");
  app.add_flag("--measure", measure, "report loudness, peaks, lengths and loop seams of the committed files");
  app.add_flag("--check-meter", meter, "check the loudness meter against the reference tones");
  CLI11_PARSE(app, argc, argv);
  if (meter) return checkMeter();
  if (sodium_init() < 0) return 2;
  const fs::path root = rootArg;

  std::string inputs;
  if (!inputsHash(root, inputs)) return 2;
  if (checkOnly) return check(root, inputs);
  if (measure) {
    for (const Made& m : SOUNDS) {
      const Audio a = decodeVorbis(root / "assets/sound" / (std::string(m.className) + ".ogg"));
      if (a.frames() == 0) return 2;
      const std::size_t loopFrom = std::string(m.className) == "acc" ? static_cast<std::size_t>(1.2 * RATE) : 0;
      report(m.className, a, loopFrom, loopFrom > 0 || std::string(m.className) == "Music");
    }
    return 0;
  }

  std::vector<std::pair<std::string, std::string>> files;
  for (const Made& m : SOUNDS) {
    const fs::path src = root / "assets/sound/src" / (std::string(m.className) + ".txt");
    std::string text;
    if (!readFile(src, text)) {
      std::cerr << "soundgen: cannot read " << src.string() << "\n";
      return 2;
    }
    Rendered r;
    try {
      r = m.render(parseSource(text, src.string()));
    } catch (const SourceError& e) {
      std::cerr << "soundgen: " << e.what() << "\n";
      return 2;
    }
    report(std::string(m.className) + " (as made)", r.audio, r.loopFrom, r.loops);
    const std::string bytes = encodeVorbis(r.audio, m.quality, m.serial);
    const fs::path out = root / "assets/sound" / (std::string(m.className) + ".ogg");
    std::ofstream f(out, std::ios::binary);
    if (!(f << bytes)) {
      std::cerr << "soundgen: cannot write " << out.string() << "\n";
      return 2;
    }
    std::cout << "wrote " << out.string() << " (" << bytes.size() << " bytes)\n";
    files.emplace_back(std::string(m.className) + ".ogg", sha256(bytes));
  }
  std::ofstream f(root / "assets/sound/sounds.sha256", std::ios::binary);
  f << manifest(inputs, files);
  return f ? 0 : 2;
}
