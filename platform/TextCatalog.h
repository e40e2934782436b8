#pragma once
// The texts the player reads, one catalog per language: assets/text/<code>.json,
// a JSON object of key -> text ("menu.play": "PLAY"). English (en.json) is
// complete and stands in for any key another language lacks; a text that is
// no key of either is shown as it is written, so a new text shows before it
// has a key.
//
// The art's texts are looked up as the art is read (ArtLibrary), so the
// language is chosen before the art loads, once per run; code looks up the
// texts it writes itself (tr, format). Game thread only.
#include <map>
#include <string>
#include <vector>

namespace ts {

class TextCatalog {
 public:
  static constexpr const char* FOLDER = "assets/text";
  static constexpr const char* ENGLISH = "en";

  // The catalog of the run.
  static TextCatalog& shared();

  // Loads English and, for another code, that language's catalog from the
  // game's data. False (English stays in use) when there is no catalog for
  // `code` or it cannot be read; the reason goes to standard error.
  bool use(const std::string& code);
  // The language in use ("en" until another is chosen).
  const std::string& language() const { return language_; }
  // The codes of the catalogs in the game's data, in name order.
  static std::vector<std::string> available();

  // The text of `key` in the language in use, else in English, else `key`.
  // The reference stays valid until the next use().
  const std::string& text(const std::string& key);
  bool has(const std::string& key) { return !lookup(key).empty(); }
  // text(key) with {1}, {2}, ... replaced by the arguments.
  std::string format(const std::string& key, const std::vector<std::string>& args);
  // `text` with {1}, {2}, ... replaced by the arguments, as format does.
  static std::string fill(std::string text, const std::vector<std::string>& args);

  // Loads a catalog from text (tests and tools); `origin` names it in errors.
  // Returns false on a catalog that is not an object of strings.
  static bool parse(const std::string& json, const std::string& origin, std::map<std::string, std::string>& out);

  // The language of a POSIX locale name ("de_DE.UTF-8" -> "de", "C" and
  // "POSIX" -> ""), lower case.
  static std::string languageOfLocale(const std::string& locale);
  // The language to show: `chosen` when it has a catalog, else the first of
  // `preferred` (the system's locales, best first) that has one, else English.
  static std::string pick(const std::string& chosen, const std::vector<std::string>& preferred,
                          const std::vector<std::string>& available);

 private:
  const std::string& lookup(const std::string& key);
  void loadEnglish();
  bool englishLoaded_ = false;
  std::string language_ = ENGLISH;
  std::map<std::string, std::string> english_, chosen_;
  std::string empty_;
};

// TextCatalog::shared().text(key).
const std::string& tr(const std::string& key);

}  // namespace ts
