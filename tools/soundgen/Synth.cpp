/*
 * Turns text sources into samples: a music loop, an engine sound with a start-up and a steady
 * loop, a crash and short cues. parseSource files the words of a line under its first word, and
 * the renderers fetch them through Source::all and Source::number, throwing SourceError for a
 * number, note or chord they cannot read. The renderers add up tones and noise, then bring the sum
 * to the source's loudness as the last step. Noise generators have fixed seeds and are read in
 * sequence, so the order of the draws is part of the result: moving or adding one changes the
 * samples after it.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "Instruments.h"

namespace soundgen {

namespace {

// The whole word has to be used up: "1.5" passes, while "1.5x" stops before the end of the stream
// and throws, as does an empty word.
double toNumber(const std::string& word, const std::string& file) {
  std::istringstream in(word);
  double v = 0;
  if (!(in >> v) || !in.eof()) throw SourceError(file + ": '" + word + "' is not a number");
  return v;
}

// ---- music theory --------------------------------------------------------

// "C5", "F#4", "Bb3" to a MIDI note number.
int noteNumber(const std::string& name, const std::string& file) {
  static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  // The length test makes sure that name[0] and name[1] exist; a letter without an octave, such as
  // "C", is refused.
  if (name.size() < 2 || !base.count(name[0])) throw SourceError(file + ": '" + name + "' is not a note");
  int n = base.at(name[0]);
  std::size_t i = 1;
  if (name[i] == '#')
    ++n, ++i;
  else if (name[i] == 'b')
    --n, ++i;
  // Octave -1 starts at 0, hence the + 1. "A4" gives 12 * 5 + 9 = 69 and "Bb3" gives 12 * 4 + 10 =
  // 58.
  return 12 * (static_cast<int>(toNumber(name.substr(i), file)) + 1) + n;
}

// Equal temperament around note 69 at 440 Hz: 12 notes up doubles the frequency, so 57 gives 220
// Hz. Fractions of a note work too.
double frequency(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69) / 12);
}

struct Chord {
  int root = 0;                // pitch class
  std::vector<int> intervals;  // above the root, the root included
};

Chord parseChord(const std::string& name, const std::string& file) {
  static const std::map<std::string, std::vector<int>> qualities = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},          {"maj7", {0, 4, 7, 11}},    {"m7", {0, 3, 7, 10}},
      {"7", {0, 4, 7, 10}},    {"6", {0, 4, 7, 9}},       {"sus4", {0, 5, 7}},        {"7sus4", {0, 5, 7, 10}},
      {"add9", {0, 4, 7, 14}}, {"m9", {0, 3, 7, 10, 14}}, {"maj9", {0, 4, 7, 11, 14}}};
  std::size_t n = 1;
  // An accidental belongs to the root and the rest is the quality: "Bbm7" splits into "Bb" and
  // "m7", and a bare "C" looks up the empty quality, the major triad.
  if (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) n = 2;
  // noteNumber wants an octave, so a 0 is added and then taken out by the remainder. Octave 0
  // starts at 12, which keeps "Cb" positive: 12 - 1 = 11.
  const int root = noteNumber(name.substr(0, n) + "0", file) % 12;
  auto q = qualities.find(name.substr(n));
  if (q == qualities.end()) throw SourceError(file + ": unknown chord '" + name + "'");
  return {root, q->second};
}

// The chord's tones as a close voicing from G3 upwards.
std::vector<int> voicing(const Chord& c, int lowest = 55) {
  std::vector<int> out;
  for (int i : c.intervals) {
    // Moves the tone into the twelve notes from `lowest` up. The remainder is taken twice because
    // % keeps a minus sign: C with lowest 55 gives -55 % 12 = -7, then 5, so note 60.
    int n = lowest + ((c.root + i - lowest) % 12 + 12) % 12;
    out.push_back(n);
  }
  // Folding into one octave can put the root in the middle: C major comes out as 55, 60, 64 (G, C,
  // E). The arpeggio's indexes count from the lowest tone, not from the root.
  std::sort(out.begin(), out.end());
  return out;
}

// Both ends are included: "5" gives 5 to 5 and "5-8" gives 5 to 8. A word that starts with a dash
// leaves nothing before it, which toNumber refuses.
std::pair<int, int> barRange(const std::string& word, const std::string& file) {
  const auto dash = word.find('-');
  if (dash == std::string::npos) {
    const int b = static_cast<int>(toNumber(word, file));
    return {b, b};
  }
  return {static_cast<int>(toNumber(word.substr(0, dash), file)),
          static_cast<int>(toNumber(word.substr(dash + 1), file))};
}

}  // namespace

// ---- sources ---------------------------------------------------------------

Source parseSource(const std::string& text, const std::string& file) {
  Source s;
  s.file = file;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string key = w.front();
    w.erase(w.begin());
    // A repeated keyword adds a row, and rows keep their order in the text, which is how the lead
    // lines get their bar numbers. A keyword on its own leaves an empty row, so readers must check
    // before taking the first word.
    s.lines[key].push_back(std::move(w));
  }
  return s;
}

const std::vector<std::vector<std::string>>& Source::all(const std::string& key) const {
  // A missing keyword is an empty list, not an error, so optional lines simply loop zero times. It
  // is static because a reference to it is returned.
  static const std::vector<std::vector<std::string>> none;
  auto it = lines.find(key);
  return it == lines.end() ? none : it->second;
}

double Source::number(const std::string& key) const {
  const auto& l = all(key);
  // A setting given twice is refused just like a missing one, so no line silently wins over
  // another.
  if (l.size() != 1 || l[0].size() != 1) throw SourceError(file + ": needs one line '" + key + " <number>'");
  return toNumber(l[0][0], file);
}

// ---- Music -------------------------------------------------------------------

Rendered renderMusic(const Source& s) {
  const double beat = 60.0 / s.number("tempo");
  std::vector<Chord> chords;
  // One chord is one bar of four beats. Several 'chords' lines run on as one sequence, and their
  // count sets the loop's length.
  for (const auto& line : s.all("chords"))
    for (const auto& name : line) chords.push_back(parseChord(name, s.file));
  const int bars = static_cast<int>(chords.size());
  if (bars == 0) throw SourceError(s.file + ": no chords");
  const double barLength = 4 * beat;
  // The buses are exactly one loop long, since they wrap at their size: 8 bars at tempo 120 last
  // 16 s, or 705600 frames. Any other length would put wrapped tails off the beat.
  const auto n = static_cast<std::size_t>(std::llround(bars * barLength * RATE));
  Bus wet(n), dry(n);
  // Separate generators keep the shaker, the lead's breath and the velocities apart, so an extra
  // shaker hit does not change the breath noise.
  Noise noise(7), breath(11), humanise(3);
  // next() lies in [-1, 1), so a note gets between 0.84 and 1.0 of its base velocity, never more
  // than the base.
  auto vel = [&humanise](double base) { return base * (0.92 + 0.08 * humanise.next()); };

  for (const auto& part : s.all("part")) {
    if (part.empty()) throw SourceError(s.file + ": 'part' needs an instrument");
    const std::string& what = part[0];
    for (std::size_t k = 1; k < part.size(); ++k) {
      const auto [from, to] = barRange(part[k], s.file);
      for (int bar = from; bar <= to; ++bar) {
        if (bar < 1 || bar > bars) throw SourceError(s.file + ": bar " + std::to_string(bar) + " is outside the loop");
        const Chord& c = chords[bar - 1];
        const double t0 = (bar - 1) * barLength;
        const std::vector<int> tones = voicing(c);
        // The bass root lies in notes 36 to 47, below the voicing: C gives 36, A gives 45, which
        // is 110 Hz.
        const double root = frequency(36 + ((c.root - 36) % 12 + 12) % 12);
        // Seven semitones up, 2^(7/12), rounded.
        const double fifth = root * 1.4983;
        if (what == "pad") {
          for (int tone : tones) pad(wet, dry, {t0, barLength, frequency(tone), vel(1.0)});
        } else if (what == "bass-long") {
          bass(wet, dry, {t0, 2.8 * beat, root, vel(0.9)});
          bass(wet, dry, {t0 + 3 * beat, 0.8 * beat, fifth, vel(0.7)});
        } else if (what == "bass") {
          bass(wet, dry, {t0, 1.4 * beat, root, vel(1.0)});
          bass(wet, dry, {t0 + 1.5 * beat, 0.4 * beat, root, vel(0.7)});
          bass(wet, dry, {t0 + 2 * beat, 1.4 * beat, fifth, vel(0.85)});
          bass(wet, dry, {t0 + 3.5 * beat, 0.4 * beat, root * 2, vel(0.6)});
        } else if (what == "arp-eighths" || what == "arp-quarters") {
          const bool eighths = what == "arp-eighths";
          const int steps = eighths ? 8 : 4;
          static const int order[8] = {0, 2, 1, 3, 2, 1, 3, 2};
          for (int i = 0; i < steps; ++i) {
            // The remainder fits the pattern to the chord: with three tones index 3 falls back to
            // 0, so the eighths play 0 2 1 0 2 1 0 2. With five tones the top one is not reached.
            // The + 12 sets it an octave above the pad.
            const int tone = tones[order[i] % tones.size()] + 12;
            const double at = t0 + i * beat * (eighths ? 0.5 : 1.0);
            keys(wet, dry, {at, beat * (eighths ? 0.45 : 0.9), frequency(tone), vel(i % 2 ? 0.7 : 1.0)},
                 i % 2 ? 0.34 : 0.62);
          }
        } else if (what == "kick") {
          kick(dry, t0, vel(1.0));
          kick(dry, t0 + 2 * beat, vel(0.8));
        } else if (what == "shaker") {
          for (int i = 0; i < 8; ++i) shaker(wet, dry, t0 + i * beat / 2, vel(i % 2 ? 1.0 : 0.55), noise);
        } else {
          throw SourceError(s.file + ": unknown part '" + what + "'");
        }
      }
    }
  }

  const auto& leadLines = s.all("lead");
  // Lead line n plays over bar n. Fewer lines than chords leave the remaining bars without a lead.
  if (static_cast<int>(leadLines.size()) > bars) throw SourceError(s.file + ": more lead bars than chords");
  for (std::size_t bar = 0; bar < leadLines.size(); ++bar) {
    const auto& line = leadLines[bar];
    if (line.empty() || (line[0] != "bell" && line[0] != "flute"))
      throw SourceError(s.file + ": lead bar " + std::to_string(bar + 1) + " needs 'bell' or 'flute'");
    // Starts again from the bar's own time, so rounding in the note lengths does not build up from
    // bar to bar.
    double at = bar * barLength, beats = 0;
    for (std::size_t k = 1; k < line.size(); ++k) {
      const auto slash = line[k].find('/');
      if (slash == std::string::npos) throw SourceError(s.file + ": '" + line[k] + "' needs NOTE/BEATS");
      const double len = toNumber(line[k].substr(slash + 1), s.file);
      const std::string note = line[k].substr(0, slash);
      // A rest sounds nothing but still moves the time on and counts towards the four beats.
      if (note != "r")
        lead(wet, dry, {at, len * beat * 0.92, frequency(noteNumber(note, s.file)), vel(1.0)}, line[0] == "flute",
             breath);
      at += len * beat;
      beats += len;
    }
    // The tolerance takes up binary rounding of lengths such as 0.1; a bar of 3.5 beats is
    // refused.
    if (std::fabs(beats - 4) > 1e-9)
      throw SourceError(s.file + ": lead bar " + std::to_string(bar + 1) + " does not hold 4 beats");
  }

  Bus out(n);
  out.l = dry.l;
  out.r = dry.r;
  // The reverb is fed from the wet bus alone, whose direct sound is added afterwards. That is why
  // the kick, which gets no echo, is handed just the dry bus.
  reverb(wet, out, 1.0);
  for (std::size_t i = 0; i < n; ++i) out.l[i] += wet.l[i], out.r[i] += wet.r[i];
  Rendered r;
  r.audio.channels = {std::move(out.l), std::move(out.r)};
  r.loops = true;
  normalise(r.audio, s.number("loudness"));
  return r;
}

// ---- acc ---------------------------------------------------------------------

Rendered renderEngine(const Source& s) {
  const double startup = s.number("startup"), steady = s.number("steady");
  const double idle = s.number("idle-rpm"), rpm = s.number("steady-rpm"), cylinders = s.number("cylinders");
  const auto startFrames = static_cast<std::size_t>(std::llround(startup * RATE));
  const auto loopFrames = static_cast<std::size_t>(std::llround(steady * RATE));
  // Taken back from the rounded frame count, because the cycles must fit the samples that really
  // repeat, not the length asked for.
  const double loopSeconds = double(loopFrames) / RATE;
  // The half-order tone (one per two crank turns per cylinder pair) is the
  // slowest: the steady part holds a whole number of its cycles.
  const double halfCycles = std::round(rpm / 60 * cylinders / 4 * loopSeconds);
  // The pitch gives way to the loop: 3010 rpm with 4 cylinders over 2 s is 100.33 cycles, rounded
  // to 100, so 50 Hz. The idle pitch needs no such rounding, as the start-up does not repeat.
  const double steadyHalf = halfCycles / loopSeconds;  // Hz
  const double idleHalf = idle / 60 * cylinders / 4;
  std::vector<std::vector<double>> formants;
  for (const auto& f : s.all("formant")) {
    if (f.size() != 3) throw SourceError(s.file + ": 'formant' needs HZ WIDTH GAIN");
    formants.push_back({toNumber(f[0], s.file), toNumber(f[1], s.file), toNumber(f[2], s.file)});
  }
  const double halfOrder = s.number("half-order");
  const auto& wobbleLine = s.all("wobble");
  const double wobble = wobbleLine.size() == 1 ? toNumber(wobbleLine[0].at(0), s.file) : 0;
  // Whole cycles bring the wobble back to its first value at the seam. Without a 'wobble' line the
  // count is 1, not 0, because the phase below divides by it.
  const double wobbleCycles = wobbleLine.size() == 1 ? std::round(toNumber(wobbleLine[0].at(1), s.file)) : 1;
  const auto& noiseLine = s.all("noise");
  if (noiseLine.size() != 1 || noiseLine[0].size() != 2) throw SourceError(s.file + ": needs 'noise GAIN LOWPASS-HZ'");
  const double noiseGain = toNumber(noiseLine[0][0], s.file), noiseCut = toNumber(noiseLine[0][1], s.file);

  // Gain of a partial at f Hz: a bell curve per formant, down to 0.37 of its gain one WIDTH from
  // the centre, under a slope that reaches zero at 5000 Hz.
  auto strength = [&formants](double f) {
    double a = 0;
    for (const auto& fm : formants) a += fm[2] * std::exp(-std::pow((f - fm[0]) / fm[1], 2));
    return a * std::max(0.0, 1 - f / 5000);
  };

  // The exhaust's rush: noise that repeats every steady part, filtered as one
  // ring so that it has no seam.
  std::vector<double> rush(loopFrames);
  {
    Noise noise(5);
    std::vector<double> white(loopFrames);
    for (double& w : white) w = noise.next();
    const double k = 1 - std::exp(-TAU * noiseCut / RATE);
    double a = 0, b = 0;
    // The first pass just settles the two filters. The second starts from the state at the ring's
    // end, so its first sample follows on from its last.
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t i = 0; i < loopFrames; ++i) {
        a += k * (white[i] - a);
        b += k * (a - b);
        if (pass == 1) rush[i] = b * 3;
      }
  }

  const std::size_t total = startFrames + loopFrames;
  std::vector<float> out(total);
  // Counted at idle, the lower pitch: 10 Hz needs 500 partials to reach 5000 Hz. At 50 Hz the loop
  // below stops after 100.
  const int harmonics = static_cast<int>(5000 / idleHalf);
  std::vector<double> offsets(harmonics + 1);
  Noise ph(9);
  // Scattered start phases keep the partials from all peaking at the same moment.
  for (double& o : offsets) o = ph.next() * M_PI;
  // Phase of the half-order tone in cycles, counted back from the start of the
  // steady part (0 there), so the start-up runs into it without a step.
  std::vector<double> phaseAt(startFrames + 1);
  {
    auto revsAt = [&](double t) {  // half-order Hz during the start-up
      const double x = std::min(1.0, t / startup);
      const double ease = 1 - std::pow(1 - x, 3);  // rises fast, settles with no slope
      return idleHalf + (steadyHalf - idleHalf) * ease;
    };
    double p = 0;
    // Works backwards from phase 0 at the first steady frame, taking off the frequency at the
    // middle of each frame step. Start-up phases are therefore negative.
    for (std::size_t i = startFrames; i > 0; --i) {
      phaseAt[i] = p;
      p -= revsAt((i - 0.5) / RATE) / RATE;
    }
    phaseAt[0] = p;
  }
  for (std::size_t i = 0; i < total; ++i) {
    double phase, half, level;
    if (i < startFrames) {
      const double x = double(i) / startFrames;
      phase = phaseAt[i];
      half = idleHalf + (steadyHalf - idleHalf) * (1 - std::pow(1 - x, 3));
      // Rises from 0.45 to 1.0, the level of the steady part, so the volume has no step at the
      // join either.
      level = 0.45 + 0.55 * (1 - std::pow(1 - x, 2));
      level *= std::min(1.0, double(i) / (0.03 * RATE));  // the first 30 ms fade in
    } else {
      const double t = double(i - startFrames) / RATE;
      const double w = wobble * std::sin(TAU * wobbleCycles * t / loopSeconds);
      // Phase of steadyHalf * (1 + w): the wobble integrates to whole cycles.
      phase = steadyHalf * t - steadyHalf * wobble * loopSeconds / (TAU * wobbleCycles) *
                                   (std::cos(TAU * wobbleCycles * t / loopSeconds) - 1);
      // The phase already carries the pitch; this value places the partials under the formants and
      // finds where to stop.
      half = steadyHalf * (1 + w);
      level = 1.0;
    }
    double v = 0;
    for (int k = 1; k <= harmonics; ++k) {
      const double f = k * half;
      if (f > 5000) break;
      double a = strength(f) / std::sqrt(double(k));
      // Odd multiples of the half-order tone fall between the firing harmonics; 'half-order' sets
      // how strong they are, and 0 removes them.
      if (k % 2) a *= halfOrder;
      v += a * std::sin(TAU * k * phase + offsets[k]);
    }
    const double firing = 0.55 + 0.45 * std::cos(TAU * 2 * phase);  // two firings per half-order cycle
    // The start-up reads the noise ring backwards from its beginning: the frame before the steady
    // part takes the last entry, so the rush runs on unbroken. The outer remainder turns a result
    // of loopFrames into 0.
    const std::size_t ri =
        i < startFrames ? (loopFrames - (startFrames - i) % loopFrames) % loopFrames : i - startFrames;
    v += noiseGain * rush[ri] * firing * (0.5 + 0.5 * level);
    out[i] = static_cast<float>(v * level * 0.1);
  }
  Rendered r;
  r.audio.channels = {std::move(out)};
  r.loopFrom = startFrames;
  r.loops = true;
  // Loudness is that of the steady part, which is what the player hears.
  Audio steadyPart;
  steadyPart.channels = {std::vector<float>(r.audio.channels[0].begin() + startFrames, r.audio.channels[0].end())};
  // Decibels to a factor: measured -20 and wanted -14 is 6 dB, about 2.0. The same factor goes
  // over the start-up, which keeps its balance with the loop.
  const double gain = std::pow(10.0, (s.number("loudness") - integratedLoudness(steadyPart)) / 20);
  for (float& v : r.audio.channels[0]) v = static_cast<float>(v * gain);
  return r;
}

// ---- hit -----------------------------------------------------------------------

Rendered renderCrash(const Source& s) {
  const auto frames = static_cast<std::size_t>(s.number("length") * RATE);
  std::vector<float> out(frames);
  const auto& thumpLine = s.all("thump");
  if (thumpLine.size() != 1 || thumpLine[0].size() != 4)
    throw SourceError(s.file + ": needs 'thump START END DECAY GAIN'");
  const double f0 = toNumber(thumpLine[0][0], s.file), f1 = toNumber(thumpLine[0][1], s.file);
  const double decay = toNumber(thumpLine[0][2], s.file), gain = toNumber(thumpLine[0][3], s.file);
  double phase = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / RATE;
    // The phase is summed frame by frame because the pitch falls. From 120 to 40 Hz, it is about
    // 69 Hz after 25 ms.
    phase += TAU * (f1 + (f0 - f1) * std::exp(-t / 0.025)) / RATE;
    // DECAY is the time to fall to 0.37, not the length. The short ramp starts the sound at zero,
    // without a click; the other layers do the same.
    out[i] += static_cast<float>(gain * std::sin(phase) * std::exp(-t / decay) * std::min(1.0, t / 0.0015));
  }
  // Shared by the modes and the burst after them: each mode takes two draws, so adding one also
  // changes the burst.
  Noise noise(13);
  for (const auto& m : s.all("mode")) {
    if (m.size() != 3) throw SourceError(s.file + ": 'mode' needs HZ DECAY GAIN");
    const double f = toNumber(m[0], s.file), d = toNumber(m[1], s.file), g = toNumber(m[2], s.file);
    // The second sine is at most 0.4 % off, so the pair beats slowly: up to 2 Hz for a 500 Hz
    // mode.
    const double detune = 1 + 0.004 * noise.next(), offset = noise.next() * M_PI;
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = double(i) / RATE;
      const double v = 0.5 * (std::sin(TAU * f * t + offset) + std::sin(TAU * f * detune * t));
      out[i] += static_cast<float>(g * v * std::exp(-t / d) * std::min(1.0, t / 0.001));
    }
  }
  const auto& noiseLine = s.all("noise");
  if (noiseLine.size() != 1 || noiseLine[0].size() != 3)
    throw SourceError(s.file + ": needs 'noise DECAY LOWPASS GAIN'");
  {
    const double d = toNumber(noiseLine[0][0], s.file), cut = toNumber(noiseLine[0][1], s.file);
    const double g = toNumber(noiseLine[0][2], s.file);
    const double k = 1 - std::exp(-TAU * cut / RATE);
    double a = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = double(i) / RATE;
      a += k * (noise.next() - a);
      out[i] += static_cast<float>(g * a * 2 * std::exp(-t / d) * std::min(1.0, t / 0.0008));
    }
  }
  {
    // Two one-pole low-passes in a row over the whole mix, run before the fade so that nothing
    // rings on after it.
    const double k = 1 - std::exp(-TAU * s.number("lowpass") / RATE);
    double a = 0, b = 0;
    for (float& v : out) {
      a += k * (v - a);
      b += k * (a - b);
      v = static_cast<float>(b);
    }
  }
  // The last 60 ms fade out, so the sound ends in silence.
  const std::size_t fade = RATE * 6 / 100;
  // Counts from the end: the last sample is multiplied by 0. The second condition covers a sound
  // shorter than the fade.
  for (std::size_t i = 0; i < fade && i < frames; ++i) out[frames - 1 - i] *= static_cast<float>(double(i) / fade);
  Rendered r;
  r.audio.channels = {std::move(out)};
  normaliseLimited(r.audio, s.number("loudness"), -1.5);
  return r;
}

// ---- cues ----------------------------------------------------------------------

Rendered renderCue(const Source& s) {
  const auto frames = static_cast<std::size_t>(s.number("length") * RATE);
  std::vector<float> out(frames);
  const auto& tones = s.all("tone");
  if (tones.empty()) throw SourceError(s.file + ": needs at least one 'tone START-HZ END-HZ AT DECAY GAIN'");
  for (const auto& line : tones) {
    if (line.size() != 5) throw SourceError(s.file + ": 'tone' needs START-HZ END-HZ AT DECAY GAIN");
    const double f0 = toNumber(line[0], s.file), f1 = toNumber(line[1], s.file);
    const double at = toNumber(line[2], s.file), decay = toNumber(line[3], s.file), gain = toNumber(line[4], s.file);
    double phase = 0;
    // A tone placed past the end adds nothing. With a negative AT the loop starts at frame 0 with
    // t already above zero, so the tone enters part-way through its decay.
    for (auto i = static_cast<std::size_t>(std::max(0.0, at * RATE)); i < frames; ++i) {
      const double t = double(i) / RATE - at;
      // The pitch glides from START to END over the first decay time.
      const double f = f1 + (f0 - f1) * std::exp(-t / decay);
      // Summed, as the pitch moves; the overtone below uses twice this phase and so stays an exact
      // octave above.
      phase += TAU * f / RATE;
      const double v = std::sin(phase) + 0.25 * std::sin(2 * phase);
      out[i] += static_cast<float>(gain * v * std::exp(-t / decay) * std::min(1.0, t / 0.002));
    }
  }
  Noise noise(29);
  // Optional here, and there may be several; they draw from one generator, so their order matters.
  for (const auto& line : s.all("noise")) {
    if (line.size() != 3) throw SourceError(s.file + ": 'noise' needs DECAY HIGHPASS-HZ GAIN");
    const double d = toNumber(line[0], s.file), cut = toNumber(line[1], s.file), g = toNumber(line[2], s.file);
    const double k = 1 - std::exp(-TAU * cut / RATE);
    double low = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = double(i) / RATE;
      const double n = noise.next();
      low += k * (n - low);
      // What the low-pass leaves over is the high part, so `n - low` acts as the high-pass.
      out[i] += static_cast<float>(g * (n - low) * std::exp(-t / d) * std::min(1.0, t / 0.0005));
    }
  }
  // The last 10 ms fade out, so the cue ends in silence.
  const std::size_t fade = RATE / 100;
  for (std::size_t i = 0; i < fade && i < frames; ++i) out[frames - 1 - i] *= static_cast<float>(double(i) / fade);
  Rendered r;
  r.audio.channels = {std::move(out)};
  // Comes after the fade, so the loudness is set on the finished shape.
  normaliseLimited(r.audio, s.number("loudness"), -3);
  return r;
}

}  // namespace soundgen
