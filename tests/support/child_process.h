#pragma once
// A copy of the running test program, started again with extra environment variables that make it
// a worker (a writer, a logger) and nothing else, and a pipe on which it reports whole numbers.
// For tests that kill a real process at random moments.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace test_support {

class ChildProcess {
 public:
  /// Starts `/proc/self/exe` with `env` ("NAME=value") added and the pipe's write end named in the
  /// variable `fdVar`. `Started()` tells whether it worked.
  ChildProcess(const std::vector<std::string>& env, const std::string& fdVar) {
    if (pipe(fds_) != 0) return;
    std::vector<std::string> added = env;
    added.push_back(fdVar + "=" + std::to_string(fds_[1]));
    std::vector<char*> all;
    for (char** e = environ; *e; ++e) all.push_back(*e);
    for (std::string& e : added) all.push_back(e.data());
    all.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      close(fds_[0]);
      execve(self, argv, all.data());
      _exit(127);
    }
    close(fds_[1]);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !waited_) Kill();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  /// The next reported number; false when the child closed the pipe (it died).
  bool Read(int& out) { return read(fds_[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out); }
  /// SIGKILL, then waits; true when the child died of that signal (and not by itself before).
  bool Kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFSIGNALED(status);
  }

 private:
  int fds_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool waited_ = false;
};

}  // namespace test_support
