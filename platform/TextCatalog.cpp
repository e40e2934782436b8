/*
 * Reads flat JSON catalogs of texts from the game's data and answers keys from two maps, the
 * chosen language first and English behind it. Switching language refills the chosen map, while
 * English is read on first need and kept. Lookups end in the key itself, and formatting then puts
 * arguments into the text found. The locale helpers hold no state: they turn system locale names
 * into a catalog code that can be passed on to use().
 */
#include "TextCatalog.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <nlohmann/json.hpp>

#include "DataFiles.h"

namespace ts {

namespace {

std::string catalogFile(const std::string& code) {
  return std::string(TextCatalog::FOLDER) + "/" + code + ".json";
}

bool readCatalog(const std::string& code, std::map<std::string, std::string>& out) {
  const std::string name = catalogFile(code);
  if (!dataFiles().has(name)) return false;
  const auto text = dataFiles().read(name);
  return text && TextCatalog::parse(*text, name, out);
}

}  // namespace

TextCatalog& TextCatalog::shared() {
  static TextCatalog catalog;
  return catalog;
}

bool TextCatalog::parse(const std::string& json, const std::string& origin, std::map<std::string, std::string>& out) {
  // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    std::cerr << "tightspot: text catalog " << origin << " is not a JSON object; it is not used\n";
    return false;
  }
  // Collected apart and moved out only at the end, so a bad entry leaves the caller's map as it
  // was.
  std::map<std::string, std::string> read;
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_string()) {
      std::cerr << "tightspot: text catalog " << origin << ": \"" << key << "\" is not a text; it is not used\n";
      return false;
    }
    read[key] = value.get<std::string>();
  }
  out = std::move(read);
  return true;
}

void TextCatalog::loadEnglish() {
  if (englishLoaded_) return;
  // Set before reading, so a failed read is not tried again at every lookup.
  englishLoaded_ = true;
  readCatalog(ENGLISH, english_);
}

bool TextCatalog::use(const std::string& code) {
  loadEnglish();
  // Back to English first, so a failed read below leaves no texts of the previous language.
  chosen_.clear();
  language_ = ENGLISH;
  if (code.empty() || code == ENGLISH) return true;
  std::map<std::string, std::string> read;
  if (!readCatalog(code, read)) {
    std::cerr << "tightspot: no texts in the language '" << code << "'; English is shown\n";
    return false;
  }
  chosen_ = std::move(read);
  language_ = code;
  return true;
}

std::vector<std::string> TextCatalog::available() {
  std::vector<std::string> codes;
  for (const std::string& name : dataFiles().namesUnder(FOLDER)) {
    const std::string file = name.substr(name.rfind('/') + 1);
    // The size test comes first to keep the subtraction from wrapping; "de.json" gives "de", and a
    // bare ".json" is passed over.
    if (file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0)
      codes.push_back(file.substr(0, file.size() - 5));
  }
  return codes;
}

const std::string& TextCatalog::lookup(const std::string& key) {
  loadEnglish();
  if (auto it = chosen_.find(key); it != chosen_.end()) return it->second;
  if (auto it = english_.find(key); it != english_.end()) return it->second;
  return empty_;
}

const std::string& TextCatalog::text(const std::string& key) {
  const std::string& found = lookup(key);
  return found.empty() ? key : found;
}

std::string TextCatalog::format(const std::string& key, const std::vector<std::string>& args) {
  return fill(text(key), args);
}

std::string TextCatalog::fill(std::string out, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string mark = std::string("{").append(std::to_string(i + 1)).append("}");
    // The search resumes behind the inserted argument, so one that contains its own mark cannot
    // loop forever.
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + args[i].size()))
      out.replace(at, mark.size(), args[i]);
  }
  return out;
}

std::string TextCatalog::languageOfLocale(const std::string& locale) {
  std::string code;
  for (char c : locale) {
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // "C.UTF-8" was cut to "c" above, so it also names no language.
  if (code == "c" || code == "posix") return "";
  return code;
}

std::string TextCatalog::pick(const std::string& chosen, const std::vector<std::string>& preferred,
                              const std::vector<std::string>& available) {
  auto has = [&](const std::string& code) {
    return !code.empty() && std::find(available.begin(), available.end(), code) != available.end();
  };
  // With catalogs "de" and "en", chosen "fr" and locales "C", "de_DE.UTF-8", the first two fail
  // and "de" is picked.
  if (has(chosen)) return chosen;
  for (const std::string& locale : preferred)
    if (const std::string code = languageOfLocale(locale); has(code)) return code;
  return ENGLISH;
}

const std::string& tr(const std::string& key) {
  return TextCatalog::shared().text(key);
}

}  // namespace ts
