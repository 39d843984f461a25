/*
 * Gives each distinct property name a number, counted up from 0 in order of first use, and turns
 * numbers back into names. Both directions share one table under its mutex, and entries are never
 * removed.
 */
#include "engine/render/property_id.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};

Table& Ids() {
  static Table table;
  return table;
}

}  // namespace

int PropertyId(std::string_view name) {
  Table& t = Ids();
  std::lock_guard lock(t.mutex);
  auto [it, added] = t.ids.try_emplace(std::string(name), static_cast<int>(t.names.size()));
  if (added) t.names.emplace_back(name);
  return it->second;
}

std::string PropertyName(int id) {
  Table& t = Ids();
  std::lock_guard lock(t.mutex);
  // A negative or unassigned id yields an empty string.
  if (id < 0 || static_cast<size_t>(id) >= t.names.size()) return {};
  return t.names[static_cast<size_t>(id)];
}

}  // namespace engine
