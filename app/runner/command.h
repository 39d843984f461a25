#pragma once
// The `ropebowl` command: its sub-commands and their dispatch.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

/// A sub-command: the words after its name, the output and error streams; returns the exit code.
using CommandFunction =
    std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)>;

/// Adds a sub-command to `ropebowl` (front-ends that are not in every build add theirs: the
/// desktop's "play" and "screenshot"); one of the same name is replaced. `usage` is its line in
/// the help text.
void RegisterCommand(const std::string& name, const std::string& usage, CommandFunction run);

/// `args` are the words after the program name. Returns the exit code.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
