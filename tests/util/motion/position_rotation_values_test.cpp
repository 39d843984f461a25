/*
 * Checks that a saved position and rotation can be written back to a node, and that the flag
 * passed when saving and when restoring chooses between local and world space.
 */
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "util/motion/position_rotation_values.h"

namespace util {
namespace {

using engine::Quat;
using engine::Vec3;

TEST(PositionRotationValues, LocalSnapshotRestoresLocalPose) {
  engine::Runtime rt;
  engine::Node& parent = rt.GetScene().CreateNode("parent");
  // A turned parent makes local and world rotation differ, so a mix-up of the two would show.
  parent.SetLocalEulerAngles({0, 30, 0});
  engine::Node& item = parent.CreateChild("item");
  item.SetLocalPosition({1, 2, 3});
  item.SetLocalEulerAngles({-90, 0, 0});
  item.SetLocalScale({2, 2, 2});

  const PositionRotationValues snap(item, true);
  EXPECT_EQ(snap.Position, Vec3(1, 2, 3));
  EXPECT_NEAR(snap.Rotation.x, 270, 1e-3);  // reported in 0..360

  item.SetLocalPosition({9, 9, 9});
  item.SetLocalEulerAngles({10, 20, 30});
  item.SetLocalScale({5, 5, 5});
  snap.ReSetTransformValues(item, true);
  EXPECT_EQ(item.LocalPosition(), Vec3(1, 2, 3));
  EXPECT_NEAR(Quat::Angle(item.LocalRotation(), Quat::Euler(-90, 0, 0)), 0, 0.05);
  EXPECT_EQ(item.LocalScale(), Vec3(5, 5, 5));  // scale is not part of the snapshot
}

TEST(PositionRotationValues, WorldSnapshotSurvivesAMovedParentOnlyWhenWrittenBackInWorldSpace) {
  engine::Runtime rt;
  engine::Node& parent = rt.GetScene().CreateNode("parent");
  engine::Node& item = parent.CreateChild("item");
  item.SetLocalPosition({1, 0, 0});
  item.SetLocalEulerAngles({0, 0, 45});
  // The parent is still unmoved and unturned here, so the world values equal the local ones: (1,
  // 0, 0) and 45 degrees.
  const PositionRotationValues snap(item, false);

  parent.SetPosition({4, 5, 6});
  parent.SetEulerAngles({0, 90, 0});
  snap.ReSetTransformValues(item, false);
  EXPECT_NEAR(Vec3::Distance(item.Position(), {1, 0, 0}), 0, 1e-4);
  EXPECT_NEAR(Quat::Angle(item.Rotation(), Quat::Euler(0, 0, 45)), 0, 0.05);

  // As a local position, (1, 0, 0) lies one unit from the parent at (4, 5, 6), which is itself
  // more than 8 units from the first place.
  snap.ReSetTransformValues(item, true);  // the same numbers taken as local: somewhere else
  EXPECT_GT(Vec3::Distance(item.Position(), {1, 0, 0}), 1);
}

}  // namespace
}  // namespace util
