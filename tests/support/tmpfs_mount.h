#pragma once
// A small memory file system mounted on a folder for the life of a test: a disk that fills up
// (its size is the limit) or turns read-only, as a phone's storage can. Tests run as root, which
// writes through permission bits; a read-only mount stops root too. Mounting needs root (or the
// right to mount): where it is refused, `Mounted()` is false and the test skips with the reason.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace test_support {

class TmpfsMount {
 public:
  TmpfsMount(const std::filesystem::path& at, size_t bytes) : at_(at) {
    std::filesystem::create_directories(at_);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool Mounted() const { return mounted_; }
  /// Why the mount was refused.
  const std::string& Error() const { return error_; }
  const std::filesystem::path& Path() const { return at_; }

  /// True when the remount worked.
  bool SetReadOnly(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", at_.c_str(), "tmpfs", flags, nullptr) == 0;
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace test_support

#define ROPEBOWL_REQUIRE_MOUNT(mount)                                                       \
  do {                                                                                      \
    if (!(mount).Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << (mount).Error(); \
  } while (false)
