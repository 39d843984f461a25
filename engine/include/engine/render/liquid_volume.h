#pragma once
// The liquid inside a vessel (the glass bowl): its fill level as a fraction of the vessel's height.
// The surface stays level in the world whichever way the vessel leans; the renderer draws it
// inside the mesh of the renderer on the same node (or a sphere of `diameter`).

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

class LiquidVolume : public Component {
 public:
  /// The colour of the liquid (a see-through blue unless set).
  Color color{0.25f, 0.6f, 1.0f, 0.7f};
  /// Inner diameter of the vessel, world units before the node's scale.
  float diameter = 1;

  /// 0 (empty) .. 1 (full).
  float Level() const { return level_; }
  /// Clamped to 0..1.
  void SetLevel(float level);

  void OnCreate() override;

 private:
  float level_ = 0;
};

}  // namespace engine
