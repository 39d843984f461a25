#pragma once
// A UI element that swings back and forth about its pivot (the multiplier arrow of the success
// panel) and calls the bound operations of the zone it swings into. Zones are angle ranges split
// at `zoneEdges`; zone i lies below edge i, the last zone above the last edge.

#include <vector>

#include "engine/core/component.h"
#include "engine/scene_data/action_list.h"

namespace engine {

class Swing : public Component {
 public:
  /// Largest angle either side of the rest pose, in degrees (about the screen's normal, +z).
  float amplitude = 60;
  /// Seconds of scaled time for one full swing there and back.
  float period = 1.6f;
  /// Zone boundaries in degrees, ascending.
  std::vector<float> zoneEdges;
  /// Called when the swing enters a zone (and for the starting zone when it starts): one list per
  /// zone, `zoneEdges.size() + 1` of them (missing ones do nothing).
  std::vector<ActionList> onZoneEnter;

  /// The current angle in degrees.
  float Angle() const { return angle_; }
  /// The zone the swing is in now, or -1 before its first frame.
  int Zone() const { return zone_; }
  /// The zone of an angle.
  int ZoneOf(float degrees) const;

  void OnEnable() override;
  void OnFrame() override;

 private:
  void Apply();
  float phase_ = 0;  // seconds into the current period
  float angle_ = 0;
  int zone_ = -1;
};

}  // namespace engine
