#pragma once
// A UI element that swings back and forth at a steady speed (the multiplier pointer of the success
// panel) and calls the bound operations of the zone it moves into. It either turns about its pivot
// (degrees about the screen's normal) or slides sideways (reference pixels along x of its
// `UiRect`). Zones are ranges of that value split at `zoneEdges`; zone i lies below edge i, the
// last zone above the last edge.

#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "engine/scene_data/action_list.h"

namespace engine {

enum class SwingMotion { Rotate, Slide };

class Swing : public Component {
 public:
  SwingMotion motion = SwingMotion::Rotate;
  /// Largest value either side of the rest pose: degrees (rotate) or reference pixels (slide).
  float amplitude = 60;
  /// Seconds of scaled time for one full swing there and back.
  float period = 1.6f;
  /// Zone boundaries in the units of `amplitude`, ascending.
  std::vector<float> zoneEdges;
  /// Called when the swing enters a zone (and for the starting zone when it is shown): one list
  /// per zone, `zoneEdges.size() + 1` of them (missing ones do nothing).
  std::vector<ActionList> onZoneEnter;

  /// The current angle or offset, in the units of `amplitude`.
  float Value() const { return value_; }
  /// The zone the swing is in now, or -1 before it was first shown.
  int Zone() const { return zone_; }
  /// The zone of a value.
  int ZoneOf(float value) const;

  void OnEnable() override;
  void OnFrame() override;

 private:
  void Apply();
  float phase_ = 0;  // seconds into the current period
  float value_ = 0;
  int zone_ = -1;
  bool restKnown_ = false;
  Vec2 restPosition_;  // the slide's centre: the `UiRect` position the scene gave
};

}  // namespace engine
