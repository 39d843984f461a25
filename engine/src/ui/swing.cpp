#include "engine/ui/swing.h"

#include <cmath>
#include <numbers>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/math/quat.h"

namespace engine {

int Swing::ZoneOf(float degrees) const {
  int zone = 0;
  while (zone < static_cast<int>(zoneEdges.size()) && degrees >= zoneEdges[static_cast<size_t>(zone)]) ++zone;
  return zone;
}

void Swing::OnEnable() {
  // Every showing starts from the rest pose, swinging towards positive angles.
  phase_ = 0;
  zone_ = -1;
  Apply();
}

void Swing::OnFrame() {
  if (period > 0) phase_ = std::fmod(phase_ + GetTime().DeltaTime(), period);
  Apply();
}

void Swing::Apply() {
  angle_ = period > 0 ? amplitude * std::sin(2 * std::numbers::pi_v<float> * phase_ / period) : 0;
  GetNode().SetLocalRotation(Quat::Euler(Vec3{0, 0, angle_}));
  const int zone = ZoneOf(angle_);
  if (zone == zone_) return;
  zone_ = zone;
  if (zone < static_cast<int>(onZoneEnter.size())) onZoneEnter[static_cast<size_t>(zone)].Invoke();
}

}  // namespace engine
