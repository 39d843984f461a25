#pragma once
// The `ropebowl` command: its sub-commands and their dispatch.

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

/// `args` are the words after the program name. Returns the exit code.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
