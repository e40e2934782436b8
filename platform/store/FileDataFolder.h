#pragma once
// The game's own files in its data directory (beside save.dat), each written
// as the saves are: a temporary file beside it, flushed to disk, renamed over
// it, the directory flushed.
#include <filesystem>

#include "../DataFolder.h"

namespace ts {

class FileDataFolder final : public DataFolder {
 public:
  explicit FileDataFolder(std::filesystem::path directory) : dir_(std::move(directory)) {}
  std::optional<Bytes> read(const std::string& name) const override;
  bool write(const std::string& name, const Bytes& bytes) override;

  // Files larger than this are not read: none of the game's own comes near.
  static constexpr std::uintmax_t MAX_FILE_BYTES = 16u << 20;

 private:
  std::filesystem::path dir_;
};

}  // namespace ts
