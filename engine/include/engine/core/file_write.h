#pragma once
// Writing a file whole or not at all. The bytes go to a temporary file of this process beside the
// target, are flushed to the disk and renamed over it, and the folder is flushed: a full disk, a
// killed process or another process writing the same file at once leaves the old file or the new
// one, never a torn one, and a reader never sees a half-written file.
//
//   engine::WriteFileAtomically(folder / "shot.png", bytes);  // throws engine::FileWriteError

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace engine {

/// A file that could not be written; `what()` names it and says why. The file is as it was.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Writes `bytes` to `file` (a new name, a regular file, or a link to one: the link is kept and
/// its file replaced). Refuses a folder, device, named pipe or socket at `file` without touching
/// it. An existing file keeps its permissions. Throws `FileWriteError`.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

/// Why `file` cannot be written as a regular file: "is a folder", "is a device", "is a named pipe",
/// "is a socket"; empty for a regular file, a link to one or a new name.
std::string_view NotAFileReason(const std::filesystem::path& file);

}  // namespace engine
