/*
 * Turns resource names into files below the content folder's "resources" directory and reads them
 * as text. A name is checked twice: its shape before the disk is touched, and the real location of
 * the file once links are resolved. Find reports a missing file as an empty optional but throws
 * ResourceError for a name that breaks the rules; ReadText turns the missing file into an error
 * too.
 */
#include "engine/core/resources.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/paths.h"

namespace engine {
namespace fs = std::filesystem;

// The base class is initialised first, so `name` is still whole when the message is built and is
// moved out only afterwards.
ResourceError::ResourceError(std::string name, const std::string& reason)
    : std::runtime_error("resource \"" + name + "\": " + reason), name_(std::move(name)) {}

namespace {

// Refuses names that could only mean a place outside the folder, before touching the disk.
void CheckNameShape(std::string_view name) {
  const std::string n(name);
  if (n.empty()) throw ResourceError(n, "the name is empty");
  if (n.find('\0') != std::string::npos) throw ResourceError(n, "the name holds a NUL character");
  if (n.find('\\') != std::string::npos) throw ResourceError(n, "use '/' between folders, not '\\'");
  const fs::path p(n);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
    throw ResourceError(n, "an absolute path is not a resource name");
  }
  // Compares whole path parts, so "a/../b" is refused while a file called "a..b" is allowed.
  for (const auto& part : p) {
    if (part == "..") throw ResourceError(n, "the name leads out of the resources folder ('..')");
  }
}

// Compares part by part rather than as text: under the root /c/resources, /c/resources/a.txt is
// inside but /c/resources2/a.txt is not. Both paths must be canonical already.
bool IsInside(const fs::path& child, const fs::path& root) {
  auto c = child.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // trailing separator of the root
    if (c == child.end() || *c != *r) return false;
  }
  return true;
}

}  // namespace

fs::path Resources::Dir() { return Paths::ContentDir() / "resources"; }

std::optional<fs::path> Resources::Find(std::string_view name, Extensions extensions) {
  CheckNameShape(name);
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(Dir(), ec);
  if (ec) return std::nullopt;
  auto tryOne = [&](const std::string& candidateName) -> std::optional<fs::path> {
    const fs::path candidate = Dir() / candidateName;
    std::error_code e;
    // The error_code overload makes a missing file or a folder a plain "not found" instead of an
    // exception.
    if (!fs::is_regular_file(candidate, e)) return std::nullopt;
    // Links are followed; the file they reach must still lie inside the folder.
    const fs::path real = fs::canonical(candidate, e);
    if (e) return std::nullopt;
    if (!IsInside(real, root)) {
      throw ResourceError(std::string(name), "the name leads out of the resources folder (through a link)");
    }
    return candidate;
  };
  // With a list of extensions the bare name is not tried unless the list holds an empty one; the
  // order of the list decides which file wins.
  if (extensions.size() == 0) return tryOne(std::string(name));
  for (std::string_view ext : extensions) {
    if (auto found = tryOne(std::string(name) + std::string(ext))) return found;
  }
  return std::nullopt;
}

std::string Resources::ReadText(std::string_view name, Extensions extensions) {
  const auto path = Find(name, extensions);
  if (!path) {
    std::string tried;
    for (std::string_view ext : extensions) tried += (tried.empty() ? "" : ", ") + std::string(ext);
    throw ResourceError(std::string(name), "no such file in " + Dir().string() +
                                               (tried.empty() ? std::string() : " (extensions tried: " + tried + ")"));
  }
  // Binary mode keeps the bytes as they are, line endings included.
  std::ifstream in(*path, std::ios::binary);
  if (!in) throw ResourceError(std::string(name), "cannot open " + path->string());
  std::ostringstream text;
  // An empty file sets the fail bit on `text`, not on `in`, so it still reads as an empty string.
  text << in.rdbuf();
  if (in.bad()) throw ResourceError(std::string(name), "cannot read " + path->string());
  return text.str();
}

}  // namespace engine
