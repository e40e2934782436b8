#pragma once
// The player's settings file: one small, human-readable text file in the
// user's configuration folder, replaced whole at every write. What it holds is
// the game's business (code/Settings.h); this only reads, writes and sets
// aside the text.
//
// Two kinds: the real file (ConfigFile), and one kept in memory (headless runs
// without --config-dir, tests). Everything runs on the game's one thread.
#include <filesystem>
#include <optional>
#include <string>

namespace ts {

class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;
  // The text last written, or nullopt when there is none yet. `problem` says
  // why a file that is there could not be read (and nullopt is returned).
  virtual std::optional<std::string> read(std::string& problem) = 0;
  // Replaces the text at once (a crash leaves the old text or the new one).
  // False with `reason` when it did not reach the disk.
  virtual bool write(const std::string& text, std::string& reason) = 0;
  // Moves a file that cannot be used out of the way; returns where it went
  // ("" when it could not be moved or there is no file).
  virtual std::string setAside() = 0;
  // Where the text lives, for the dump and messages ("memory" for none).
  virtual std::string where() const = 0;
};

class MemorySettingsStorage : public SettingsStorage {
 public:
  std::optional<std::string> read(std::string&) override { return text_; }
  bool write(const std::string& text, std::string&) override {
    text_ = text;
    return true;
  }
  std::string setAside() override {
    text_.reset();
    return "";
  }
  std::string where() const override { return "memory"; }

 private:
  std::optional<std::string> text_;
};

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
