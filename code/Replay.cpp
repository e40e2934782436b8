/*
 * Turns a recorded drive into sealed text and back. Writing packs equal neighbouring ticks into
 * counted runs, one block for the controls and one for the clock steps, and ends with a checksum
 * line over everything before it. Reading proves that checksum first, then takes the lines in the
 * same fixed order and unpacks the runs, and each block must come to exactly the announced number
 * of ticks. A refusal returns nothing and leaves the reason in why.
 */
#include "Replay.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Checksum.h"

namespace {

// A letter's position is its link to a control: the arrays in flagsOf and in read list the
// controls in this same order, so all three change together.
constexpr const char* FLAG_LETTERS = "UDLRBF";

std::string flagsOf(const Controls& c) {
  std::string f;
  const bool on[] = {c.up, c.down, c.left, c.right, c.handBrake, c.forward};
  for (int i = 0; i < 6; ++i)
    if (on[i]) f += FLAG_LETTERS[i];
  // The dash keeps the field from being empty, since read wants exactly three words on a controls
  // line.
  return f.empty() ? "-" : f;
}

// A double written so that it reads back to the same bits.
std::string exact(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::uint32_t crcOf(const std::string& text) {
  return crc32(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The words of a line, split at single spaces.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// True only if the number fills the whole string and lies in low to high; "12x" fails, and so does
// an overflow, through ec. v may already be changed when the range check fails.
template <typename T>
bool whole(const std::string& s, T& v, T low, T high) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc{} && p == s.data() + s.size() && v >= low && v <= high;
}

bool real(const std::string& s, double& v) {
  if (s.empty() || s.size() > 32) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  // strtod also accepts "inf" and "nan", which isfinite turns away here.
  return end == s.c_str() + s.size() && std::isfinite(v) && std::abs(v) <= 1e6;
}

}  // namespace

std::string Replay::write() const {
  std::ostringstream out;
  out << "tightspot-replay " << FORMAT << "\n";
  out << "game " << (game.empty() ? "unknown" : game) << "\n";
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", physics);
  out << "physics " << hex << "\n";
  out << "level " << level << "\ncar " << car << "\nseed " << seed << "\n";
  out << "result " << (won ? "won" : "lost") << " " << timeMs << " " << exact(life) << "\n";
  out << "ticks " << controls.size() << "\n";
  out << "controls\n";
  // Run-length packing: j stops at the first differing tick, so 90 ticks of up alone with the
  // wheel at 0 become the one line "90 U 0".
  for (std::size_t i = 0; i < controls.size();) {
    std::size_t j = i + 1;
    while (j < controls.size() && controls[j] == controls[i]) ++j;
    out << j - i << " " << flagsOf(controls[i]) << " " << exact(controls[i].wheel) << "\n";
    i = j;
  }
  out << "clock\n";
  for (std::size_t i = 0; i < clockMs.size();) {
    std::size_t j = i + 1;
    while (j < clockMs.size() && clockMs[j] == clockMs[i]) ++j;
    out << j - i << " " << clockMs[i] << "\n";
    i = j;
  }
  return seal(out.str());
}

// The checksum covers body up to its last newline, the same bytes read hashes before the end line;
// %08x pads with zeros because read demands eight digits.
std::string Replay::seal(std::string body) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", crcOf(body));
  return body + "end " + hex + "\n";
}

std::optional<Replay> Replay::read(const std::string& text, std::string& why) {
  auto fail = [&why](int line, const std::string& what) {
    why = "line " + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  // The checksum first: a damaged file says so, whatever else is wrong.
  const std::size_t endAt = text.rfind("end ");
  if (endAt == std::string::npos || (endAt > 0 && text[endAt - 1] != '\n')) {
    why = "not a whole replay (no end line)";
    return std::nullopt;
  }
  {
    const std::vector<std::string> w = words(text.substr(endAt));
    std::uint32_t crc = 0;
    auto [p, ec] = w.size() == 2 ? std::from_chars(w[1].data(), w[1].data() + w[1].size(), crc, 16)
                                 : std::from_chars_result{nullptr, std::errc::invalid_argument};
    // words splits at newlines too, so a blank line after the end line would go unnoticed without
    // this check.
    const bool lastLine = text.find('\n', endAt) == std::string::npos || text.find('\n', endAt) + 1 == text.size();
    // The test of ec must stay first: it fails when there are not two words, and w[1] may not
    // exist then.
    if (ec != std::errc{} || p != w[1].data() + w[1].size() || w[1].size() != 8 || !lastLine) {
      why = "not a whole replay (a broken end line)";
      return std::nullopt;
    }
    if (crc != crcOf(text.substr(0, endAt))) {
      why = "damaged (its checksum does not match)";
      return std::nullopt;
    }
  }
  std::istringstream in(text.substr(0, endAt));
  std::string line;
  int number = 0;
  // At the end of the text w keeps its last line, so a file that stops before "clock" still fails
  // the check after the controls loop.
  auto next = [&](std::vector<std::string>& w) {
    if (!std::getline(in, line)) return false;
    ++number;
    w = words(line);
    return true;
  };
  Replay r;
  std::vector<std::string> w;
  if (!next(w) || w.size() != 2 || w[0] != "tightspot-replay") return fail(1, "not a replay");
  int format = 0;
  if (!whole(w[1], format, 0, 1 << 20) || format != FORMAT)
    return fail(1, "replay format " + w[1] + ", this game reads " + std::to_string(FORMAT));
  // The header, in this order.
  const char* keys[] = {"game", "physics", "level", "car", "seed", "result", "ticks"};
  std::size_t ticks = 0;
  for (const char* key : keys) {
    if (!next(w) || w.empty() || w[0] != key) return fail(number, std::string("expected '") + key + "'");
    const std::string k = key;
    bool ok = true;
    if (k == "game") {
      ok = w.size() == 2 && w[1].size() <= 64;
      if (ok) r.game = w[1];
    } else if (k == "physics") {
      auto [p, ec] = w.size() == 2 ? std::from_chars(w[1].data(), w[1].data() + w[1].size(), r.physics, 16)
                                   : std::from_chars_result{nullptr, std::errc::invalid_argument};
      ok = ec == std::errc{} && p == w[1].data() + w[1].size();
    } else if (k == "level") {
      ok = w.size() == 2 && whole(w[1], r.level, 1, 20);
    } else if (k == "car") {
      ok = w.size() == 2 && whole(w[1], r.car, 1, 4);
    } else if (k == "seed") {
      ok = w.size() == 2 && whole(w[1], r.seed, std::uint64_t{0}, UINT64_MAX);
    } else if (k == "result") {
      ok = w.size() == 4 && (w[1] == "won" || w[1] == "lost") &&
           whole(w[2], r.timeMs, std::int64_t{0}, INT64_MAX / 2) && real(w[3], r.life);
      r.won = ok && w[1] == "won";
    } else {
      ok = w.size() == 2 && whole(w[1], ticks, std::size_t{0}, MAX_TICKS);
    }
    if (!ok) return fail(number, "a bad '" + k + "' line");
  }
  if (!next(w) || w.size() != 1 || w[0] != "controls") return fail(number, "expected 'controls'");
  r.controls.reserve(ticks);
  while (next(w) && !(w.size() == 1 && w[0] == "clock")) {
    std::size_t count = 0;
    double wheel = 0;
    if (w.size() != 3 || !whole(w[0], count, std::size_t{1}, MAX_TICKS) || !real(w[2], wheel))
      return fail(number, "a bad run of controls");
    // The vector never outgrows ticks, so the subtraction cannot wrap; with 100 ticks and 90 read,
    // a run of 11 is refused before anything is inserted.
    if (count > ticks - r.controls.size()) return fail(number, "more controls than ticks");
    Controls c;
    c.forward = false;
    c.wheel = wheel;
    if (w[1] != "-") {
      std::string seen;
      for (char f : w[1]) {
        const char* at = std::strchr(FLAG_LETTERS, f);
        // strchr also finds the string's closing zero, which would index past the six flags, so a
        // zero character is refused, as is a repeated letter.
        if (!at || f == '\0' || seen.find(f) != std::string::npos) return fail(number, "bad control flags");
        seen += f;
        bool* flags[] = {&c.up, &c.down, &c.left, &c.right, &c.handBrake, &c.forward};
        *flags[at - FLAG_LETTERS] = true;
      }
    }
    r.controls.insert(r.controls.end(), count, c);
  }
  if (w.size() != 1 || w[0] != "clock") return fail(number, "expected 'clock'");
  if (r.controls.size() != ticks) return fail(number, "fewer controls than ticks");
  r.clockMs.reserve(ticks);
  // The end line was cut off before parsing, so every line left after "clock" must be a run of
  // clock steps.
  while (next(w)) {
    std::size_t count = 0;
    std::int64_t ms = 0;
    if (w.size() != 2 || !whole(w[0], count, std::size_t{1}, MAX_TICKS) ||
        !whole(w[1], ms, std::int64_t{0}, MAX_CLOCK_STEP_MS))
      return fail(number, "a bad run of clock steps");
    if (count > ticks - r.clockMs.size()) return fail(number, "more clock steps than ticks");
    r.clockMs.insert(r.clockMs.end(), count, ms);
  }
  if (r.clockMs.size() != ticks) return fail(number, "fewer clock steps than ticks");
  return r;
}
