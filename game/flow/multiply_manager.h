#pragma once
// The multiplier bar of the success panel: a swinging arrow (scene data) calls `SetToX` with the
// multiplier of the zone it points at, and the bar shows the multiplied reward.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/scalar.h"
#include "engine/math/vec.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class MultiplyManager : public engine::Component {
 public:
  /// Set by the first `INIT`; nullptr before.
  static MultiplyManager* Instance;

  /// The multiplier the arrow points at: 2, 3 or 5.
  int32_t currentXMultiply = 2;
  /// The arrow's animation; not used by code.
  engine::Component* animator = nullptr;
  /// The arrow; its colour shows the multiplier.
  engine::Image* arrow = nullptr;
  engine::Color ColorX2 = engine::Color::White();
  engine::Color ColorX3 = engine::Color::White();
  engine::Color ColorX5 = engine::Color::White();
  /// "GET " and the multiplied amount (the multiply button's label).
  engine::TextLabel* amountText = nullptr;
  /// The multiplied amount alone.
  engine::TextLabel* moneyText = nullptr;
  /// The base reward the multiplier applies to; set to 50 when the success panel opens.
  int32_t endGameAmount = 0;

  /// `endGameAmount` × `currentXMultiply`, held at the limits of an int (a scene may set both).
  int32_t CurrentMultiplyAmount() const { return engine::math::SaturatingMul(endGameAmount, currentXMultiply); }

  /// Registers `Instance` unless one is registered.
  void INIT();
  /// Sets the multiplier, the arrow's colour (for 2, 3 and 5) and both texts.
  void SetToX(int32_t index);

  void OnDestroy() override;
};

}  // namespace game
