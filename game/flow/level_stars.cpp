/*
 * Turns the water left at a win into stars and keeps the best result per level index in a stored
 * array.
 */
#include "game/flow/level_stars.h"

#include <vector>

#include "sdk/data/data_model.h"

namespace game {

// Both limits are inclusive: with the defaults, 0.7 gives 3, 0.45 gives 2 and 0.1 gives 1.
int32_t StarsForWater(float water, const StarThresholds& thresholds) {
  if (water >= thresholds.threeStars) return 3;
  if (water >= thresholds.twoStars) return 2;
  return 1;
}

int32_t BestStars(int32_t index) {
  const std::vector<int32_t>& stars = sdk::DataModel::LevelStars().Value();
  if (index < 0 || static_cast<size_t>(index) >= stars.size()) return 0;
  return stars[static_cast<size_t>(index)];
}

int32_t RecordStars(int32_t index, int32_t stars) {
  if (index < 0) return 0;
  sdk::BrixIntArray& best = sdk::DataModel::LevelStars();
  const auto at = static_cast<size_t>(index);
  if (at >= best.Value().size()) {
    // The array grows to reach the index in one write; levels not won yet keep 0.
    std::vector<int32_t> longer = best.Value();
    // With two entries stored, index 4 resizes to five; entries 2 and 3 become 0.
    longer.resize(at + 1, 0);
    longer[at] = stars;
    best.Value(longer);
    return stars;
  }
  if (stars <= best.Value()[at]) return best.Value()[at];
  best.Item(index, stars);
  return stars;
}

}  // namespace game
