#pragma once
// soundgen's synthesiser: the sounds of the game made from their source
// texts (assets/sound/src/*.txt). Everything is computed from the text alone,
// with a fixed random sequence, so the same source gives the same samples.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Audio.h"

namespace soundgen {

struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A source text: its lines as words, by their first word, in order.
struct Source {
  std::string file;
  std::map<std::string, std::vector<std::vector<std::string>>> lines;
  // The single value of a `key value` line; throws SourceError when absent.
  double number(const std::string& key) const;
  const std::vector<std::vector<std::string>>& all(const std::string& key) const;
};
Source parseSource(const std::string& text, const std::string& file);

// What a sound is made of, with the sample where its looping part begins (0
// when the whole sound loops or it does not loop at all).
struct Rendered {
  Audio audio;
  std::size_t loopFrom = 0;
  bool loops = false;
};

Rendered renderMusic(const Source& s);
Rendered renderEngine(const Source& s);
Rendered renderCrash(const Source& s);
// A short cue from a few gliding tones and a tick of noise: the button click
// and the answer of something locked.
Rendered renderCue(const Source& s);

}  // namespace soundgen
