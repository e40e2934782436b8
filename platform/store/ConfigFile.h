#pragma once
// The settings file on disk: settings.json in the user's configuration
// folder (platform/SettingsStorage.h has the interface).
#include <filesystem>
#include <optional>
#include <string>

#include "../SettingsStorage.h"

namespace ts {

// settings.json in `dir`, created with the folder at the first write. A write
// goes to a temporary file beside it, flushed, then renamed over it.
class ConfigFile : public SettingsStorage {
 public:
  static constexpr const char* FILE_NAME = "settings.json";
  explicit ConfigFile(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::optional<std::string> read(std::string& problem) override;
  bool write(const std::string& text, std::string& reason) override;
  // To settings.json.damaged-N, the first N free.
  std::string setAside() override;
  std::string where() const override { return path().string(); }
  std::filesystem::path path() const { return dir_ / FILE_NAME; }

 private:
  std::filesystem::path dir_;
};

// The user's configuration folder for the game: $XDG_CONFIG_HOME/tightspot,
// or ~/.config/tightspot when XDG_CONFIG_HOME is unset, empty or relative;
// empty when there is no absolute home either.
std::filesystem::path configDirectoryFor(const char* xdgConfigHome, const char* home);
// The same from the environment (HOME, else the user's home of the system).
std::filesystem::path defaultConfigDirectory();

}  // namespace ts
