#pragma once
// Reading one member of an object-valued field through the member's own `FieldCodec`, with errors
// pointing at the member ("/fields/Sounds/0/volume") rather than at the object.

#include <string>

#include "engine/scene_data/field_codec.h"

namespace engine {

/// Reads `j[key]` into `out` when present; a missing member keeps `out` as it is.
template <class T>
void ReadMember(const nlohmann::json& j, const char* key, T& out, LoadContext& ctx) {
  if (!j.contains(key)) return;
  try {
    FieldCodec<T>::Read(j[key], out, ctx);
  } catch (const SceneDataError& e) {
    // The member's reader reports the enclosing object's pointer (plus what lies below it).
    const std::string below = e.Pointer().size() > ctx.Pointer().size() ? e.Pointer().substr(ctx.Pointer().size()) : "";
    throw SceneDataError(e.File(), ctx.Pointer() + "/" + key + below, e.Expected());
  }
}

}  // namespace engine
