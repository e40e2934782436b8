#pragma once
// The player's settings file: one small, human-readable text file in the
// user's configuration folder, replaced whole at every write. What it holds is
// the game's business (code/Settings.h); this only reads, writes and sets
// aside the text.
//
// Two kinds: the real file (platform/store/ConfigFile.h), and one kept in
// memory (headless runs without --config-dir, tests). Everything runs on the game's one thread.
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

}  // namespace ts
