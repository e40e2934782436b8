#pragma once
// Typed fields of the JSON data the game ships (its art, its level lists): one
// reader for every loader, so that each error names the file, the place in it
// and the key, in one wording ("level3.json: record 1: key 'y' is missing").
// `Error` is the loader's exception type, constructed from the message.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ts {

template <typename Error>
struct JsonPlace {
  const std::string& origin;  // the file, as the messages name it; outlives the place
  std::string where;          // the record or entry in it ("record 3", "class 'Car' draw[2]")

  [[noreturn]] void fail(const std::string& what) const {
    throw Error(where.empty() ? origin + ": " + what : origin + ": " + where + ": " + what);
  }
  // A place inside this one.
  JsonPlace inner(const std::string& more) const { return {origin, where.empty() ? more : where + " " + more}; }

  // The key's value, or nullptr when it is absent and not required.
  const nlohmann::json* field(const nlohmann::json& object, const char* key, bool required) const {
    if (!object.is_object()) fail("must be an object");
    auto it = object.find(key);
    if (it == object.end()) {
      if (required) fail(std::string("key '") + key + "' is missing");
      return nullptr;
    }
    return &*it;
  }
  std::optional<double> number(const nlohmann::json& object, const char* key, bool required = false) const {
    const nlohmann::json* v = field(object, key, required);
    if (!v) return std::nullopt;
    if (!v->is_number()) fail(std::string("key '") + key + "' must be a number");
    return v->get<double>();
  }
  double numberOr(const nlohmann::json& object, const char* key, double fallback) const {
    return number(object, key, false).value_or(fallback);
  }
  std::optional<int> whole(const nlohmann::json& object, const char* key, bool required = false) const {
    const nlohmann::json* v = field(object, key, required);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) fail(std::string("key '") + key + "' must be a whole number");
    return v->get<int>();
  }
  std::optional<bool> boolean(const nlohmann::json& object, const char* key, bool required = false) const {
    const nlohmann::json* v = field(object, key, required);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail(std::string("key '") + key + "' must be true or false");
    return v->get<bool>();
  }
  bool booleanOr(const nlohmann::json& object, const char* key, bool fallback) const {
    return boolean(object, key, false).value_or(fallback);
  }
  std::optional<std::string> text(const nlohmann::json& object, const char* key, bool required = false) const {
    const nlohmann::json* v = field(object, key, required);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(std::string("key '") + key + "' must be text");
    return v->get<std::string>();
  }
  std::string textOr(const nlohmann::json& object, const char* key, const char* fallback) const {
    return text(object, key, false).value_or(fallback);
  }
  // An array of at least `minCount` numbers; `what` names it in errors.
  std::vector<double> numbers(const nlohmann::json& value, std::size_t minCount, const std::string& what) const {
    if (!value.is_array()) fail(what + " must be an array of numbers");
    std::vector<double> out;
    out.reserve(value.size());
    for (const auto& v : value) {
      if (!v.is_number()) fail(what + " must hold numbers only");
      out.push_back(v.get<double>());
    }
    if (out.size() < minCount) fail(what + " needs at least " + std::to_string(minCount) + " numbers");
    return out;
  }
};

}  // namespace ts
