#pragma once
// Named resources: files under the content folder's `resources/`, found by a name such as
// "SDK Config File" or "sounds/pop" and an optional list of extensions to try (".json").
// A name that would lead out of that folder (absolute, "..", a link pointing outside) is refused.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

/// A resource name that is refused, or a resource that is missing or unreadable.
class ResourceError : public std::runtime_error {
 public:
  ResourceError(std::string name, const std::string& reason);
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

class Resources {
 public:
  using Extensions = std::initializer_list<std::string_view>;

  /// `Paths::ContentDir() / "resources"`.
  static std::filesystem::path Dir();
  /// The file of a resource: `name` followed by each extension in turn (just `name` when the list
  /// is empty); the first regular file wins. nullopt when none exists. Throws `ResourceError` for
  /// a name that would leave the resources folder.
  static std::optional<std::filesystem::path> Find(std::string_view name, Extensions extensions = {});
  static bool Exists(std::string_view name, Extensions extensions = {}) { return Find(name, extensions).has_value(); }
  /// The whole file as text. Throws `ResourceError` when refused, missing or unreadable.
  static std::string ReadText(std::string_view name, Extensions extensions = {});
};

}  // namespace engine
