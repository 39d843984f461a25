/*
 * Replaces a file in one step, so that a reader finds either the old content or the new, not a
 * mixture. The bytes go to a temporary file beside the target, are flushed to disk, and are then
 * renamed over it. A failure up to and including the rename throws FileWriteError, with the
 * temporary file unlinked if it had been created.
 */
#include "engine/core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string Why() { return std::strerror(errno); }

void WriteAll(int fd, std::string_view bytes, const fs::path& shown) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw FileWriteError("cannot write " + shown.string() + ": " + (n == 0 ? "nothing written" : Why()));
    // write may accept only part of the bytes; the loop continues from there.
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string_view NotAFileReason(const fs::path& file) {
  std::error_code ec;
  switch (fs::status(file, ec).type()) {
    case fs::file_type::directory:
      return "is a folder";
    case fs::file_type::block:
    case fs::file_type::character:
      return "is a device";
    case fs::file_type::fifo:
      return "is a named pipe";
    case fs::file_type::socket:
      return "is a socket";
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none:
      // A missing file is fine, as it will be created; a failed status check is left for the later
      // steps to report.
      return "";
    default:
      return "is not a regular file";
  }
}

void WriteFileAtomically(const fs::path& file, std::string_view bytes) {
  if (file.empty()) throw FileWriteError("cannot write a file without a name");
  if (const std::string_view reason = NotAFileReason(file); !reason.empty()) {
    throw FileWriteError("cannot write " + file.string() + ": it " + std::string(reason) + ", not a regular file");
  }
  // A link keeps pointing where it did: the file it names is the one replaced.
  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    const fs::path resolved = fs::weakly_canonical(file, ec);
    if (!ec) target = resolved;
  }
  // The temporary file must share the target's file system, since rename cannot cross to another.
  // A bare name has no parent, hence ".".
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  // A name of this process alone: runs at once each write their own and rename it into place.
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(attempt));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL refuses a name that exists, and only that error moves on to the next number, up to
    // attempt 100.
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      throw FileWriteError("cannot write " + file.string() + ": cannot create a file in " + folder.string() + ": " +
                           Why());
    }
  }
  try {
    struct stat old {};
    // An existing file's permission bits carry over to its replacement.
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    WriteAll(fd, bytes, file);
    // Flushed before the rename; otherwise a crash could leave the target's name on incomplete
    // data.
    if (::fsync(fd) != 0) throw FileWriteError("cannot write " + file.string() + ": " + Why());
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  // Some file systems report a failed write only at the close.
  if (::close(fd) != 0) {
    // Saved first, because unlink may change errno.
    const std::string why = Why();
    ::unlink(temp.c_str());
    throw FileWriteError("cannot write " + file.string() + ": " + why);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string why = Why();
    ::unlink(temp.c_str());
    throw FileWriteError("cannot replace " + file.string() + ": " + why);
  }
  // The rename itself must reach the disk too.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Errors here are ignored, as the file has already been replaced.
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace engine
