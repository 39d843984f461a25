#include "app/tools/prefs_tool.h"

#include <filesystem>
#include <iostream>

#include "engine/core/paths.h"
#include "engine/store/pref_store.h"
#include "sdk/data/text_forms.h"

namespace app {
namespace {

constexpr const char* kUsage = "usage: ropebowl prefs [--data-dir DIR]";

// One line per key: control characters and backslashes are escaped so a text cannot break the
// one-key-per-line listing.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\x";
          out += kHex[(c >> 4) & 0xf];
          out += kHex[c & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string ValueText(const engine::PrefValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&value)) return sdk::FormatFloat(*f);
  return Escaped(std::get<std::string>(value));
}

}  // namespace

int RunPrefsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path dataDir;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--data-dir") {
      if (i + 1 >= args.size()) {
        err << "ropebowl prefs: --data-dir needs a folder\n" << kUsage << '\n';
        return 2;
      }
      dataDir = args[++i];
    } else if (arg.rfind("--data-dir=", 0) == 0 && arg.size() > 11) {
      dataDir = arg.substr(11);
    } else {
      err << "ropebowl prefs: unknown option " << arg << '\n' << kUsage << '\n';
      return 2;
    }
  }
  if (dataDir.empty()) dataDir = engine::Paths::DataDir();

  const std::filesystem::path file = dataDir / engine::PrefStore::kFileName;
  std::error_code ec;
  // A dangling link or a folder in the file's place is the store's to name, so only a name that
  // holds nothing at all is "no store".
  if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
    err << "ropebowl prefs: no preference store at " << file.string() << '\n';
    return 0;
  }
  try {
    // Looking must not change anything: the file is only read (so a store in a read-only folder or
    // on a full disk is listed too), and an unreadable one is reported, not moved aside.
    engine::PrefStoreOptions options;
    options.createIfMissing = false;
    options.moveAsideUnreadable = false;
    options.readOnly = true;
    const engine::PrefStore store(file, options);
    for (const auto& [key, value] : store.Entries()) {
      out << Escaped(key) << ' ' << engine::PrefKindName(engine::KindOf(value)) << ' ' << ValueText(value) << '\n';
    }
  } catch (const engine::StoreError& e) {
    err << "ropebowl prefs: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

int RunPrefsTool(const std::vector<std::string>& args) { return RunPrefsTool(args, std::cout, std::cerr); }

}  // namespace app
