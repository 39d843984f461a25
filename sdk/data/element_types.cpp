/*
 * Maps each element type to a string literal, which stays valid for the whole run and is not
 * freed.
 */
#include "sdk/data/element_types.h"

namespace sdk {

const char* ElementTypeName(ElementType type) {
  switch (type) {
    case ElementType::Int:
      return "int";
    case ElementType::Long:
      return "long";
    case ElementType::Float:
      return "float";
    case ElementType::String:
      return "string";
    case ElementType::Bool:
      return "bool";
    case ElementType::DateTime:
      return "date-time";
    case ElementType::TimeSpan:
      return "time span";
  }
  // Reached only when the value matches no enumerator.
  return "?";
}

}  // namespace sdk
