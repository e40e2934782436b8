#include "LevelStore.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../platform/DataFiles.h"

std::array<LevelList, LevelStore::LEVEL_COUNT> LevelStore::levels_;
bool LevelStore::loaded_ = false;
std::filesystem::path LevelStore::directory_;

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

// Reads the fields of one record; throws with what is wrong (the caller adds
// where). Only rectangles need the full set of keys: other kinds are skipped
// by the builder, so they only need a type.
class RecordReader {
 public:
  explicit RecordReader(const json& record) : r_(record) {}

  LevelRecord read() {
    if (!r_.is_object()) fail("is not an object");
    LevelRecord rec;
    rec.type = text(key::TYPE, true);
    const bool needed = rec.type == RECTANGLE;
    rec.name = text(key::NAME, needed);
    rec.x = real(key::X, needed);
    rec.y = real(key::Y, needed);
    rec.width = real(key::WIDTH, needed);
    rec.height = real(key::HEIGHT, needed);
    rec.rotation = real(key::ROTATION, needed);
    rec.bodyType = whole(key::BODY_TYPE, needed);
    if (needed && !(rec.width > 0 && rec.height > 0)) fail("width and height must be greater than 0");
    if (r_.contains(key::SHOW_LAST)) rec.showLast = boolean(key::SHOW_LAST);
    if (r_.contains(key::DENSITY)) rec.d = real(key::DENSITY, true);
    if (r_.contains(key::FRICTION)) rec.f = real(key::FRICTION, true);
    if (r_.contains(key::RESTITUTION)) rec.rest = real(key::RESTITUTION, true);
    if (r_.contains(key::SENSOR)) rec.sensor = boolean(key::SENSOR);
    return rec;
  }

 private:
  [[noreturn]] static void fail(const std::string& what) { throw LevelDataError(what); }

  const json* field(const char* k, bool required) const {
    auto it = r_.find(k);
    if (it == r_.end()) {
      if (required) fail(std::string("key '") + k + "' is missing");
      return nullptr;
    }
    return &*it;
  }
  std::string text(const char* k, bool required) const {
    const json* v = field(k, required);
    if (!v) return {};
    if (!v->is_string()) fail(std::string("key '") + k + "' must be text");
    return v->get<std::string>();
  }
  double real(const char* k, bool required) const {
    const json* v = field(k, required);
    if (!v) return 0;
    if (!v->is_number()) fail(std::string("key '") + k + "' must be a number");
    return v->get<double>();
  }
  int whole(const char* k, bool required) const {
    const json* v = field(k, required);
    if (!v) return 0;
    if (!v->is_number_integer()) fail(std::string("key '") + k + "' must be a whole number");
    return v->get<int>();
  }
  bool boolean(const char* k) const {
    const json* v = field(k, true);
    if (!v->is_boolean()) fail(std::string("key '") + k + "' must be true or false");
    return v->get<bool>();
  }

  const json& r_;
};

std::filesystem::path levelFile(const std::filesystem::path& dir, int n) {
  return dir / ("level" + std::to_string(n) + ".json");
}

}  // namespace

LevelList LevelStore::parse(const std::string& text, const std::string& origin) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw LevelDataError(origin + ": not valid JSON: " + e.what());
  }
  if (!doc.is_array()) throw LevelDataError(origin + ": must be an array of wall records");
  LevelList list;
  list.reserve(doc.size());
  for (std::size_t i = 0; i < doc.size(); ++i) {
    try {
      list.push_back(RecordReader(doc[i]).read());
    } catch (const LevelDataError& e) {
      throw LevelDataError(origin + ": record " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  return list;
}

void LevelStore::load(const std::filesystem::path& dir) {
  loadWith([&](int n) -> std::pair<std::string, std::optional<std::string>> {
    const std::filesystem::path file = levelFile(dir, n);
    std::ifstream in(file, std::ios::binary);
    if (!in) return {file.string(), std::nullopt};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return {file.string(), std::nullopt};
    return {file.string(), text.str()};
  });
}

void LevelStore::load(const ts::DataFiles& data) {
  loadWith([&](int n) -> std::pair<std::string, std::optional<std::string>> {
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
  levels_ = std::move(fresh);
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

void LevelStore::resetClassState() {
  for (auto& l : levels_) l.clear();
  loaded_ = false;
  directory_.clear();
}
