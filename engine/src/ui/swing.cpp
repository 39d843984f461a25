#include "engine/ui/swing.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/math/quat.h"
#include "engine/ui/ui_rect.h"

namespace engine {

namespace {

// A steady back and forth over one period: 0 → 1 → 0 → -1 → 0, so that each zone is shown for a
// time in proportion to its width (a player reads the wide zones as the likely ones).
float Triangle(float t) {
  if (t < 0.25f) return 4 * t;
  if (t < 0.75f) return 2 - 4 * t;
  return 4 * t - 4;
}

}  // namespace

int Swing::ZoneOf(float value) const {
  int zone = 0;
  while (zone < static_cast<int>(zoneEdges.size()) && value >= zoneEdges[static_cast<size_t>(zone)]) ++zone;
  return zone;
}

void Swing::OnEnable() {
  // Every showing starts from the rest pose, moving towards positive values.
  if (!restKnown_) {
    if (const auto* rect = GetNode().GetComponent<UiRect>()) restPosition_ = rect->position;
    restKnown_ = true;
  }
  phase_ = 0;
  zone_ = -1;
  Apply();
}

void Swing::OnFrame() {
  if (period > 0) phase_ = std::fmod(phase_ + GetTime().DeltaTime(), period);
  Apply();
}

void Swing::Apply() {
  value_ = period > 0 ? amplitude * Triangle(phase_ / period) : 0;
  if (motion == SwingMotion::Rotate) {
    GetNode().SetLocalRotation(Quat::Euler(Vec3{0, 0, value_}));
  } else if (auto* rect = GetNode().GetComponent<UiRect>()) {
    rect->position = {restPosition_.x + value_, restPosition_.y};
  }
  const int zone = ZoneOf(value_);
  if (zone == zone_) return;
  zone_ = zone;
  if (zone < static_cast<int>(onZoneEnter.size())) onZoneEnter[static_cast<size_t>(zone)].Invoke();
}

}  // namespace engine
