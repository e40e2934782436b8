#pragma once
// Writes generated JSON in a form that reads well and diffs well: short
// objects and arrays of plain values on one line, everything else indented.
// Numbers are written with at most four decimals, so the same input always
// gives the same bytes.
#include <nlohmann/json.hpp>
#include <string>

namespace levelgen {

using Json = nlohmann::ordered_json;

// Rounds to `decimals` places (half away from zero), the precision the files keep.
double roundTo(double value, int decimals);

std::string writeJson(const Json& value);

}  // namespace levelgen
