#pragma once
// `ropebowl prefs [--data-dir DIR]`: prints every key of the preference store with its kind and
// value, one per line, sorted by key (`CurrentLevel int 0`, `Nickname text YOU`).

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

/// `args` are the words after `prefs`. Returns 0 when the store was listed (or there is none yet),
/// 1 when it could not be read, 2 for a bad option (with a message on `err`).
int RunPrefsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// The same on standard output and standard error.
int RunPrefsTool(const std::vector<std::string>& args);

}  // namespace app
