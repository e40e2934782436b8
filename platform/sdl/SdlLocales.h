#pragma once
// The languages the user prefers, best first, as locale names ("de_DE.UTF-8",
// "de-AT", "en"): LC_ALL, LC_MESSAGES and LANG as POSIX ranks them, then
// SDL's preferred locales (LANGUAGE on Linux, the system's list elsewhere).
#include <string>
#include <vector>

namespace ts {

std::vector<std::string> preferredLocales();

}  // namespace ts
