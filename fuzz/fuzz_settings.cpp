// The settings file's reader on any text: it must never crash, and a text it
// takes must give values that, written back and read again, are the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "code/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Settings read;
  std::vector<std::string> problems;
  if (!read.fromText(text, problems)) return 0;
  Settings again;
  std::vector<std::string> none;
  if (!again.fromText(read.toText(), none) || again.toJson() != read.toJson() || !none.empty()) std::abort();
  return 0;
}
