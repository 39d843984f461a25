#pragma once
// Ids of named shader and animator properties ("_Color", "_Arc2", "OnWall"). The same name gives
// the same id for the whole process; ids are small non-negative integers.

#include <string>
#include <string_view>

namespace engine {

/// The id of a property name; a new name gets the next free id.
int PropertyId(std::string_view name);
/// The name of an id handed out by `PropertyId`; empty for any other number.
std::string PropertyName(int id);

}  // namespace engine
