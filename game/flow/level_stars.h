#pragma once
// Stars of a won level: 1 to 3 from the water the bowl still holds at the finish, and the best
// stars per level kept in the value store ("LevelStars", one integer per level index, never lowered).

#include <cstdint>

namespace game {

/// The water (0..1 of the bowl; a full bowl starts at 0.8) a win needs for two and three stars.
struct StarThresholds {
  float twoStars = 0.45f;
  float threeStars = 0.7f;
};

/// 1, 2 or 3: the stars of a win that kept `water` in the bowl.
int32_t StarsForWater(float water, const StarThresholds& thresholds = {});
/// The best stars stored for level `index`; 0 when that level was never won.
int32_t BestStars(int32_t index);
/// Stores `stars` as the best of level `index` unless more are stored already; returns the best.
int32_t RecordStars(int32_t index, int32_t stars);

}  // namespace game
