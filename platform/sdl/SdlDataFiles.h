#pragma once
// Where the game's data is on this device, and its files read through SDL's
// RWops: plain files on the desktop, the package's assets on a phone.
#include <filesystem>
#include <memory>
#include <string>

#include "../DataFiles.h"

namespace ts {

// The data root the program runs with, the first that has a manifest of:
//   1. `chosen`, when not empty (the --data option; no other is tried);
//   2. the installed data, at its place relative to the program's own folder
//      (SDL_GetBasePath; bin/../share/tightspot);
//   3. a `data` folder beside the program (a bundle that carries its data);
//   4. the build tree's staged data, for a build run in place;
//   5. "" (names read as they are), where SDL has no base path: a phone
//      package's assets.
// Throws std::runtime_error naming the places looked at when none has one.
std::filesystem::path findDataRoot(const std::string& chosen);

// The data under `root`, read through SDL_RWops. Throws std::runtime_error
// when its manifest cannot be read.
std::unique_ptr<DataFiles> openSdlDataFiles(const std::filesystem::path& root);

}  // namespace ts
