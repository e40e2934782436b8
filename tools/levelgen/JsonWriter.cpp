#include "JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace levelgen {
namespace {

constexpr std::size_t LINE_LIMIT = 170;

std::string number(double v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

bool isPlain(const Json& v) {
  return !v.is_object() && !v.is_array();
}

std::string scalar(const Json& v) {
  if (v.is_number_float()) return number(v.get<double>());
  return v.dump();
}

// The one-line form, or an empty string when the value holds a nested
// structure that is not itself short.
std::string inlineForm(const Json& v) {
  if (isPlain(v)) return scalar(v);
  std::string out = v.is_array() ? "[" : "{";
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ", ";
    first = false;
    if (v.is_object()) out += Json(it.key()).dump() + ": ";
    std::string inner = inlineForm(*it);
    if (inner.empty()) return "";
    out += inner;
  }
  out += v.is_array() ? "]" : "}";
  return out;
}

void write(const Json& v, int indent, std::size_t used, std::string& out) {
  std::string one = inlineForm(v);
  if (!one.empty() && (one.size() + used <= LINE_LIMIT || isPlain(v))) {
    out += one;
    return;
  }
  // Arrays of numbers stay on one line however long they get: they are
  // coordinate lists, and one number per line helps no reader.
  if (v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_number(); })) {
    out += one;
    return;
  }
  const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  out += v.is_array() ? "[\n" : "{\n";
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += pad;
    std::size_t lineUsed = pad.size();
    if (v.is_object()) {
      std::string k = Json(it.key()).dump() + ": ";
      out += k;
      lineUsed += k.size();
    }
    write(*it, indent + 2, lineUsed, out);
  }
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\n" + a string.
  out += '\n';
  out.append(static_cast<std::size_t>(indent), ' ');
  out += v.is_array() ? ']' : '}';
}

}  // namespace

double roundTo(double value, int decimals) {
  const double f = std::pow(10.0, decimals);
  double r = std::round(value * f) / f;
  return r == 0 ? 0.0 : r;
}

std::string writeJson(const Json& value) {
  std::string out;
  write(value, 0, 0, out);
  out += "\n";
  return out;
}

}  // namespace levelgen
