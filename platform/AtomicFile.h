#pragma once
// Replacing a file all at once, as the game writes every file of its own (the
// saved progress, the settings, the ghosts, screenshots): the
// bytes go to a temporary file of a name of its own beside the file
// (<name>.tmp-XXXXXX), which is flushed to disk and renamed over it, and the
// folder is then flushed so that the rename reaches the disk too. A crash or a
// failure at any point leaves the old file whole or the new one, never a mix;
// a write that fails removes its temporary file.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace ts {

// The suffix of a write in progress; six random characters follow it.
inline constexpr const char* ATOMIC_TEMP_SUFFIX = ".tmp-";

struct AtomicWriteOptions {
  // The new file's permission bits. The temporary file is made for the user
  // alone (0600) and keeps that unless another mode is asked for.
  unsigned mode = 0600;
  // For tests of a save cut short: the temporary file is written, flushed and
  // left where it is, as if the power went before the rename.
  bool stopBeforeRename = false;
};

// How far a write got when it did not finish.
enum class AtomicWriteFault {
  NONE,          // the file is replaced and the folder flushed
  WRITE,         // the temporary file could not be made or written: the old file is untouched
  REPLACE,       // the rename failed: the old file is untouched
  FOLDER_FLUSH,  // the file is replaced, but the folder could not be flushed
  STOPPED,       // stopped before the rename (AtomicWriteOptions::stopBeforeRename)
};

struct AtomicWriteResult {
  AtomicWriteFault fault = AtomicWriteFault::NONE;
  // Why, for the report: "<name> cannot be written (<system error>)", "<name>
  // cannot be replaced (...)", "the folder <folder> cannot be flushed (...)"
  // or "stopped before renaming <temporary name> (test)"; empty on success.
  std::string reason;
  // The system's own text for the failed call alone (strerror), for a store
  // that words the reason its own way.
  std::string systemError;
  bool ok() const { return fault == AtomicWriteFault::NONE; }
};

// Writes `bytes` to `target` atomically, as above. The folder must exist.
AtomicWriteResult writeFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes,
                                      const AtomicWriteOptions& options = {});

}  // namespace ts
