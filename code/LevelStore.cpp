/*
 * Turns the JSON of the level files and the par file into checked records and times, then hands
 * them out by level number. Both `load` overloads only supply a reader; `loadWith` calls it for
 * each level and then the par file, parses the texts into local arrays and replaces the members at
 * the end. `getLevel` and `parMs` trigger that load themselves on first use, with `loaded_` as the
 * shared switch, and `useDirectory` resets it so that the next request reads again.
 */
#include "LevelStore.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../platform/DataFiles.h"
#include "../platform/JsonFields.h"

namespace {

using nlohmann::json;

// The keys of a wall record, in one place.
namespace key {
constexpr const char* TYPE = "type";
constexpr const char* NAME = "name";
constexpr const char* X = "x";
constexpr const char* Y = "y";
constexpr const char* WIDTH = "width";
constexpr const char* HEIGHT = "height";
constexpr const char* ROTATION = "rotation";
constexpr const char* BODY_TYPE = "bodyType";
constexpr const char* SHOW_LAST = "showLast";
constexpr const char* DENSITY = "d";
constexpr const char* FRICTION = "f";
constexpr const char* RESTITUTION = "rest";
constexpr const char* SENSOR = "sensor";
}  // namespace key

constexpr const char* RECTANGLE = "rectangle";

// Reads the fields of one record; throws naming the file, the record and what
// is wrong. Only rectangles need the full set of keys: other kinds are skipped
// by the builder, so they only need a type.
LevelRecord readRecord(const json& r, const ts::JsonPlace<LevelDataError>& at) {
  if (!r.is_object()) at.fail("is not an object");
  LevelRecord rec;
  // The dereference relies on the `true`: a missing type has to throw here, not come back empty.
  rec.type = *at.text(r, key::TYPE, true);
  const bool needed = rec.type == RECTANGLE;
  // From here to `bodyType` the fallbacks only take effect for records that are not rectangles; a
  // rectangle lacking one of these keys is refused.
  rec.name = at.text(r, key::NAME, needed).value_or("");
  rec.x = at.number(r, key::X, needed).value_or(0);
  rec.y = at.number(r, key::Y, needed).value_or(0);
  rec.width = at.number(r, key::WIDTH, needed).value_or(0);
  rec.height = at.number(r, key::HEIGHT, needed).value_or(0);
  rec.rotation = at.number(r, key::ROTATION, needed).value_or(0);
  rec.bodyType = at.whole(r, key::BODY_TYPE, needed).value_or(0);
  if (needed && !(rec.width > 0 && rec.height > 0)) at.fail("width and height must be greater than 0");
  // These stay optional, so an absent key remains distinct from false or 0.
  rec.showLast = at.boolean(r, key::SHOW_LAST);
  rec.d = at.number(r, key::DENSITY);
  rec.f = at.number(r, key::FRICTION);
  rec.rest = at.number(r, key::RESTITUTION);
  rec.sensor = at.boolean(r, key::SENSOR);
  return rec;
}

// Level n's wall list, or for n = 0 the par file.
std::filesystem::path levelFile(const std::filesystem::path& dir, int n) {
  if (n == 0) return dir / "par.json";
  return dir / ("level" + std::to_string(n) + ".json");
}

}  // namespace

LevelList LevelStore::parse(const std::string& text, const std::string& origin) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {  // a syntax error, or a number past any double
    throw LevelDataError(origin + ": not valid JSON: " + e.what());
  }
  if (!doc.is_array()) throw LevelDataError(origin + ": must be an array of wall records");
  LevelList list;
  list.reserve(doc.size());
  // Messages count records from 1, so index 0 is reported as "record 1". One bad record rejects
  // the whole file.
  for (std::size_t i = 0; i < doc.size(); ++i)
    list.push_back(readRecord(doc[i], ts::JsonPlace<LevelDataError>{origin, "record " + std::to_string(i + 1)}));
  return list;
}

std::array<int, LevelStore::LEVEL_COUNT> LevelStore::parsePars(const std::string& text, const std::string& origin) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    throw LevelDataError(origin + ": not valid JSON: " + e.what());
  }
  // `contains` has to come first: on a mutable object `[]` would insert a null for a missing key,
  // and on an array it would throw a JSON error instead of LevelDataError. The pointer leads into
  // `doc`.
  const json* list = doc.is_object() && doc.contains("parMs") ? &doc["parMs"] : nullptr;
  if (!list || !list->is_array() || list->size() != LEVEL_COUNT)
    throw LevelDataError(origin + ": must be {\"parMs\": [...]} with " + std::to_string(LEVEL_COUNT) + " times");
  std::array<int, LEVEL_COUNT> pars{};
  for (std::size_t i = 0; i < pars.size(); ++i) {
    const json& v = (*list)[i];
    // The type test guards `get`, and also refuses 1500.0, which is a float to the parser. The
    // range is checked as long long before narrowing to int: 3600000 passes, 3600001 does not.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > MAX_PAR_MS)
      throw LevelDataError(origin + ": par of level " + std::to_string(i + 1) +
                           " must be whole milliseconds from 0 to " + std::to_string(MAX_PAR_MS));
    pars[i] = v.get<int>();
  }
  return pars;
}

void LevelStore::load(const std::filesystem::path& dir) {
  loadWith([&](int n) -> std::pair<std::string, std::optional<std::string>> {
    const std::filesystem::path file = levelFile(dir, n);
    std::ifstream in(file, std::ios::binary);
    // A file that won't open yields no text, whereas an empty one yields "" and fails later as
    // invalid JSON.
    if (!in) return {file.string(), std::nullopt};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return {file.string(), std::nullopt};
    return {file.string(), text.str()};
  });
}

void LevelStore::load(const ts::DataFiles& data) {
  loadWith([&](int n) -> std::pair<std::string, std::optional<std::string>> {
    // `generic_string` keeps forward slashes on every platform, as in "levels/level3.json".
    const std::string name = levelFile(FOLDER, n).generic_string();
    return {(data.root() / name).string(), data.read(name)};
  });
}

void LevelStore::loadWith(const std::function<std::pair<std::string, std::optional<std::string>>(int)>& readLevel) {
  std::array<LevelList, LEVEL_COUNT> fresh;
  for (int n = 1; n <= LEVEL_COUNT; ++n) {
    const auto [origin, text] = readLevel(n);
    if (!text) throw LevelDataError(origin + ": cannot be read");
    fresh[static_cast<std::size_t>(n - 1)] = parse(*text, origin);
  }
  std::array<int, LEVEL_COUNT> pars{};
  // A par file without text leaves all times 0, but a malformed one throws and discards the levels
  // just parsed too.
  if (const auto [origin, text] = readLevel(0); text) pars = parsePars(*text, origin);
  // Nothing above touches the members, so a throw leaves the earlier lists, pars and `loaded_` as
  // they were.
  levels_ = std::move(fresh);
  pars_ = pars;
  loaded_ = true;
}

void LevelStore::loadDefault() {
  if (directory_.empty())
    load(ts::dataFiles());
  else
    load(directory_);
}

LevelList LevelStore::getLevel(int n) {
  if (!loaded_) {
    // `loaded()` therefore reports true even after this attempt fails.
    loaded_ = true;  // one attempt; a failure leaves every list empty
    try {
      loadDefault();
    } catch (const LevelDataError& e) {
      std::cerr << "tightspot: levels: " << e.what() << "\n";
    }
  }
  if (n < 1 || n > LEVEL_COUNT) return {};
  return levels_[static_cast<std::size_t>(n - 1)];
}

int LevelStore::parMs(int n) {
  // Called only for its loading; the returned list is dropped.
  if (!loaded_) getLevel(n);
  if (n < 1 || n > LEVEL_COUNT) return 0;
  return pars_[static_cast<std::size_t>(n - 1)];
}

void LevelStore::useDirectory(const std::filesystem::path& dir) {
  directory_ = dir;
  // Cleared now because a failed load keeps whatever the members hold, which would otherwise be
  // the previous source's levels.
  for (auto& l : levels_) l.clear();
  pars_ = {};
  loaded_ = false;
}
