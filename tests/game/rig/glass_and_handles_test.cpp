/*
 * Steps a whole rig of glass, roped handles and camera through RigScene, and checks how loading,
 * dragging, breaking, spilling and picking work together. Most tests load a level and wait for
 * play to start, then either send touches or move nodes and call handlers directly where an exact
 * position matters. Handles roll the glass through its rotation offset, and a torn rope, a trap or
 * a drained bowl opens the fail panel only after a delay, so the tests step past that delay before
 * they look. Handle 0 starts at (-3, 4) and handle 2 at (0, 6).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/render/animator.h"
#include "engine/render/drop_spawner.h"
#include "engine/render/particle_emitter.h"
#include "game/rig/target_matching.h"
#include "rig_test_support.h"

namespace game::testing {
namespace {

using engine::Vec3;

// The position is the box's centre and the size its full extent: a wall 1 wide at x = 2.5 has its
// left face at x = 2.
nlohmann::json Wall(Vec3 at, Vec3 size) {
  return {{"name", "Wall"}, {"tag", "Finish"}, {"layer", 2}, {"position", {at.x, at.y, at.z}},
          {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {size.x, size.y, size.z}}}}}}}};
}

// A load is spread over frames: touch points move in the call itself, the glass in the second
// frame, and colliders and ropes return in the third. Handles answer to touches only after the
// fill that follows. The reset at the start gives the load an empty glass with its colliders off,
// so each later change can be put down to the load.
TEST(GlassLoad, PosesOverThreeFramesAndPlayStartsWhenTheFillEnds) {
  RigScene r;
  r.LoadAndPlay();
  r.glass->OnLevelRESET();
  for (engine::Collider* c : r.glass->mColliders) EXPECT_FALSE(c->IsEnabled());
  EXPECT_FALSE(r.s.Find("Rig/Glass/Fish")->IsActiveSelf());
  EXPECT_EQ(r.glass->myLiquid->Level(), 0);

  r.Load({1, 0, 0});
  EXPECT_EQ(r.s.Find("Rig/Handle Top")->Position(), Vec3(1, 6, 0)) << "touch points move in the frame of the call";
  EXPECT_TRUE(r.glass->mRigidbody->IsKinematic());
  // Shows that the glass is not at its target yet; without this the equality one frame later would
  // not prove a move.
  EXPECT_NE(r.GlassNode().Position(), Vec3(1, 1, 0));
  r.Frames(1);
  EXPECT_EQ(r.GlassNode().Position(), Vec3(1, 1, 0)) << "the glass moves in the second frame";
  EXPECT_FALSE(r.glass->mColliders.front()->IsEnabled());
  r.Frames(1);
  EXPECT_TRUE(r.glass->mColliders.front()->IsEnabled()) << "colliders and ropes come back in the third";
  for (DragMoverObject* h : r.handles) {
    EXPECT_TRUE(h->myRopeConnection->IsEnabled());
    EXPECT_TRUE(h->GetNode().GetComponent<engine::RigidBody>()->IsKinematic());
    // Zero in local space puts each handle exactly on its parent, wherever the load has moved
    // that.
    EXPECT_EQ(h->GetNode().LocalPosition(), Vec3::Zero());
  }

  r.Seconds(1.1f);  // 1.2 s after the load: still filling
  EXPECT_FALSE(r.glass->isActive);
  // The level rises gradually: partway through it lies between 0.5 and the final 0.8, rather than
  // jumping to the end value.
  EXPECT_GT(r.glass->myLiquid->Level(), 0.5f);
  EXPECT_LT(r.glass->myLiquid->Level(), 0.8f);
  r.handles[2]->OnRayDown();
  EXPECT_FALSE(r.handles[2]->myDragController->isFollowingMouse) << "a grab during the fill does nothing";
  EXPECT_TRUE(r.Body(2).IsKinematic());

  r.Seconds(0.15f);
  EXPECT_TRUE(r.glass->isActive);
  EXPECT_FLOAT_EQ(r.glass->liquidFillAmount, 0.8f);
  EXPECT_TRUE(r.s.Find("Rig/Glass/Fish")->IsActiveSelf());
  EXPECT_TRUE(r.glass->dripSpawner->GetNode().IsActiveSelf());
  EXPECT_FALSE(r.glass->mRigidbody->IsKinematic());
  for (DragMoverObject* h : r.handles) EXPECT_TRUE(h->isActive);
}

TEST(Handles, ATouchGrabsAndTheHandleFollowsTheFingerThenHangsWhenReleasedInTheAir) {
  RigScene r;
  r.LoadAndPlay();
  DragMoverObject& top = *r.handles[2];
  // The touch goes down on the top handle's start and is still held when the drag ends, so the
  // extra 0.3 s let the dynamic body catch up with the finger before the distance is measured.
  r.Drag({0, 6, 0}, {1, 7, 0}, 0.5f);
  r.Seconds(0.3f);
  EXPECT_TRUE(top.myDragController->isFollowingMouse);
  EXPECT_FALSE(r.Body(2).IsKinematic());
  EXPECT_LT(Vec3::Distance(top.GetNode().Position(), {1, 7, 0}), 0.15f);
  EXPECT_TRUE(r.Body(0).IsKinematic()) << "the other handles stay where they are";
  EXPECT_GT(r.glass->rotationOffset, 0) << "pulled away from the rig's centre, the handle rolls the glass";

  r.Up();
  r.Frames(1);
  EXPECT_FALSE(top.myDragController->isFollowingMouse);
  EXPECT_FALSE(r.Body(2).IsKinematic()) << "no wall in reach: it hangs";
  EXPECT_FALSE(top.targetMatching->IsEnabled());
  // A release brings the drag controller's node to the handle, so no gap between the two is left
  // over from the drag.
  EXPECT_EQ(top.myDragController->GetNode().Position(), top.GetNode().Position());
  const float y = top.GetNode().Position().y;
  r.Seconds(0.3f);
  EXPECT_LT(top.GetNode().Position().y, y - 0.2f);
}

TEST(Handles, AReleaseWithinReachOfAWallSticksTheHandleThere) {
  struct Case {
    float gap;  // from the handle's centre to the wall's face
    bool sticks;
  };
  // The two gaps lie on either side of a reach of about 0.35, measured from the handle's centre:
  // at 0.34 the handle stands at x = 1.66 and sticks, at 0.36 it stands at 1.64 and hangs.
  for (const Case c : {Case{0.34f, true}, Case{0.36f, false}}) {
    // A wall whose left face is at x = 2, beside the top handle.
    RigScene r(nlohmann::json::array({Wall({2.5f, 6, 0}, {1, 4, 1})}));
    r.LoadAndPlay();
    DragMoverObject& top = *r.handles[2];
    // Grab, move and release are called without a frame between them, so neither the physics nor
    // the drag can shift the handle and the gap is exact.
    top.OnRayDown();
    top.GetNode().SetPosition({2 - c.gap, 6, 0});
    top.OnDropDragObject();
    SCOPED_TRACE(c.gap);
    EXPECT_EQ(r.Body(2).IsKinematic(), c.sticks);
    EXPECT_EQ(top.targetMatching->IsEnabled(), c.sticks);
    EXPECT_EQ(top.mAnimator->GetBool("OnWall"), c.sticks);
    if (c.sticks) {
      // Facing the wall: d = (1, 0) turns the plunger -280 degrees about y.
      EXPECT_LT(engine::Quat::Angle(top.setRotation, engine::Quat::Euler(0, -280, 0)), 0.5f);
    }
  }
}

// The limits are moved around the rope's present length instead of stretching the rope. The colour
// follows the share of the way from minLengthValue to tmpMaxLength, and going past the maximum
// tears the rig.
TEST(Handles, TheRopeReddensWithStretchAndTearsTheRigAtItsMaximum) {
  RigScene r;
  r.LoadAndPlay();
  DragMoverObject& left = *r.handles[0];
  const float length = left.mRope->CurrentLength();
  // With the limits at length - 1 and length + 1 the rope is 1 / 2 of the way, so its colour is
  // midway between the standard and the red one.
  left.minLengthValue = length - 1;
  left.tmpMaxLength = length + 1;
  r.Frames(3);
  const engine::Color half = *left.mRope->GetColor("_Color");
  EXPECT_NEAR(half.g, (left.stdColor.g + left.redColor.g) / 2, 0.05f);
  EXPECT_FALSE(r.glass->isBroken);

  // The rope is 0.5 longer than both limits here, yet a range of zero width gives no share to work
  // with, so it must count as unstretched.
  left.minLengthValue = left.tmpMaxLength = length - 0.5f;
  r.Frames(3);
  EXPECT_EQ(*left.mRope->GetColor("_Color"), left.stdColor) << "equal lengths never colour nor tear";
  EXPECT_FALSE(r.glass->isBroken);

  // The range is now 0.7 wide and the rope is 1 past its lower end, which is beyond the maximum.
  left.minLengthValue = length - 1;
  left.tmpMaxLength = length - 0.3f;
  r.Frames(2);
  EXPECT_TRUE(r.glass->isBroken);
  for (DragMoverObject* h : r.handles) {
    EXPECT_FALSE(h->isActive);
    EXPECT_FALSE(h->IsEnabled());
    EXPECT_FALSE(h->myRopeConnection->IsEnabled());
  }
  EXPECT_TRUE(r.s.Find("Rig/Glass/Real Bowl")->IsActiveSelf()) << "a tear leaves the bowl whole";
  const float y = r.GlassNode().Position().y;
  r.Seconds(1.8f);
  EXPECT_LT(r.GlassNode().Position().y, y - 5) << "the bowl falls free";
  EXPECT_FALSE(r.failPanel->IsActiveSelf());
  r.Seconds(0.3f);
  EXPECT_TRUE(r.failPanel->IsActiveSelf()) << "the level fails 2 s after the tear";
}

TEST(Handles, AHandleThatHitsATrapLosesItsRopeAloneAndPlayGoesOn) {
  nlohmann::json spikes = {{"name", "Spikes"}, {"tag", "Trap"}, {"position", {-4.5, 4, 0}},
                           {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {0.6, 0.6, 1}}}}}}}};
  RigScene r(nlohmann::json::array({spikes}));
  r.LoadAndPlay();
  // The spikes span x from -4.8 to -4.2, so a drag from -3 to -5 at the same height has to run
  // into them.
  r.Drag({-3, 4, 0}, {-5, 4, 0}, 0.2f);  // swung into the spikes
  r.Frames(10);
  DragMoverObject& left = *r.handles[0];
  EXPECT_FALSE(left.isActive);
  EXPECT_FALSE(left.myRopeConnection->IsEnabled());
  EXPECT_FALSE(r.Body(0).IsKinematic()) << "it falls free";
  EXPECT_FALSE(r.glass->isBroken);
  EXPECT_TRUE(r.handles[1]->isActive);
  EXPECT_TRUE(r.handles[2]->isActive);
  // Three seconds are longer than the 2 s between a tear and the fail panel, so a failure started
  // by the hit would show by now.
  r.Seconds(3);
  EXPECT_FALSE(r.failPanel->IsActiveSelf());
}

TEST(Handles, ADragStillHeldWhenTheLevelEndsEndsWithItAndTheNextLevelsFirstReleaseDropsNothing) {
  RigScene r;
  r.LoadAndPlay();
  DragMoverObject& top = *r.handles[2];
  r.Drag({0, 6, 0}, {0.5f, 6.5f, 0}, 0.3f);
  // From here on the handles no longer see the release, so the drag flag stays set after the
  // finger is up. Only the reset clears it.
  r.glass->SetItemsGameEnd();  // as a win does
  r.Up();
  r.Frames(2);
  EXPECT_FALSE(r.Body(2).IsKinematic()) << "the release after the game end is not seen";
  EXPECT_TRUE(top.myDragController->isFollowingMouse);

  r.glass->OnLevelRESET();
  EXPECT_FALSE(top.myDragController->isFollowingMouse) << "the reset ends the drag";
  r.Load();
  r.Seconds(1.4f);
  // The first touch of the next level grabs the left handle and lets it go: the top handle stays.
  r.Down({-3, 4, 0});
  r.Frames(2);
  r.Up();
  r.Frames(10);
  EXPECT_FALSE(top.myDragController->isFollowingMouse);
  // Had the old drag survived the reset, this release would have dropped the top handle too and
  // left its body dynamic.
  EXPECT_TRUE(r.Body(2).IsKinematic()) << "the top handle holds where the level put it";
  EXPECT_EQ(top.GetNode().LocalPosition(), Vec3::Zero());
}

TEST(Glass, ATrapBreaksTheBowlOnceAndTheLevelFailsTwoSecondsLater) {
  nlohmann::json trap = {{"name", "Trap"}, {"tag", "Trap"}, {"position", {0, -10, 0}},
                         {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {1, 1, 1}}, {"isTrigger", true}}}}}}};
  RigScene r(nlohmann::json::array({trap}));
  r.LoadAndPlay();
  engine::Node& t = *r.s.Find("Trap");
  // The trap waits far below until play has started, then is put onto the bowl so that the overlap
  // begins at a known moment.
  t.SetPosition(r.GlassNode().Position() + Vec3{0, -0.5f, 0});
  r.Frames(3);
  EXPECT_TRUE(r.glass->isBroken);
  EXPECT_FALSE(r.s.Find("Rig/Glass/Real Bowl")->IsActiveSelf());
  EXPECT_TRUE(r.s.Find("Rig/Glass/Fake Bowl")->IsActiveSelf());
  for (DragMoverObject* h : r.handles) EXPECT_FALSE(h->myRopeConnection->IsEnabled());
  r.Seconds(2.1f);
  ASSERT_TRUE(r.failPanel->IsActiveSelf());
  // The panel is closed by hand so that a second failure would be visible. Moving the trap away
  // and back then makes a fresh overlap, and the 2.5 s wait outlasts the 2 s delay.
  r.failPanel->SetActive(false);
  t.SetPosition({0, -30, 0});
  r.Frames(3);
  t.SetPosition(r.GlassNode().Position());
  r.Seconds(2.5f);
  EXPECT_FALSE(r.failPanel->IsActiveSelf()) << "a broken bowl fails the level once";

  r.glass->OnLevelRESET();
  EXPECT_TRUE(r.s.Find("Rig/Glass/Real Bowl")->IsActiveSelf());
  EXPECT_FALSE(r.s.Find("Rig/Glass/Fake Bowl")->IsActiveSelf());
  EXPECT_FALSE(r.glass->isBroken);
  // The reset returns each piece to the local position stored for it under the same index, and to
  // a turn of -90 degrees about x.
  for (size_t i = 0; i < r.glass->brokenItemsTransforms.size(); ++i) {
    engine::Node& piece = *r.glass->brokenItemsTransforms[i];
    EXPECT_EQ(piece.LocalPosition(), r.glass->brokenItemsPosz[i]);
    EXPECT_LT(engine::Quat::Angle(piece.LocalRotation(), engine::Quat::Euler(-90, 0, 0)), 0.01f);
  }
}

TEST(Glass, AWonGlassSettlingOnSpikesStaysWholeAndFailsNothing) {
  nlohmann::json trap = {{"name", "Trap"}, {"tag", "Trap"}, {"position", {0, -10, 0}},
                         {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {1, 1, 1}}, {"isTrigger", true}}}}}}};
  RigScene r(nlohmann::json::array({trap}));
  r.LoadAndPlay();
  // The win is reported before the trap arrives; the same contact during play would break the
  // bowl.
  r.glass->OnLevelWon(r.GlassNode().Position());
  r.s.Find("Trap")->SetPosition(r.GlassNode().Position());
  r.Frames(3);
  EXPECT_FALSE(r.glass->isBroken);
  EXPECT_TRUE(r.s.Find("Rig/Glass/Real Bowl")->IsActiveSelf());
  r.Seconds(2.5f);
  EXPECT_FALSE(r.failPanel->IsActiveSelf());
}

TEST(Glass, LeaningSpillsWhatTheLeanCannotHoldAndADrainedGlassFailsOnce) {
  RigScene r;
  r.LoadAndPlay();
  r.glass->SetItemsGameEnd();  // the handles stop steering; the test sets the roll
  struct Step {
    float roll;
    float lowest, highest;  // the fill after leaning there
  };
  // The steps run on one glass, so each starts from the fill the last one left. A lean of 20
  // degrees keeps nearly all of the 0.8, 30 degrees pours it down to about 0.63, and standing
  // upright again does not bring any back.
  const Step steps[] = {{20, 0.75f, 0.8f}, {30, 0.62f, 0.64f}, {0, 0.62f, 0.64f}};
  for (const Step& s : steps) {
    r.glass->SetRotationOnffset(s.roll);
    r.Seconds(4);
    SCOPED_TRACE(s.roll);
    EXPECT_NEAR(r.GlassNode().EulerAngles().z, s.roll, 0.5f);
    EXPECT_GE(r.glass->liquidFillAmount, s.lowest);
    EXPECT_LE(r.glass->liquidFillAmount, s.highest);
  }
  int plays = 0;
  for (engine::ParticleEmitter* e : r.glass->dripParticles) plays += e->PlayCount();
  EXPECT_GT(plays, 2);
  // Playing in turn, the first emitter is level with the third after a full round and one ahead
  // otherwise: 6 plays split 2, 2, 2 and 7 split 3, 2, 2.
  EXPECT_EQ(r.glass->dripParticles[0]->PlayCount() - r.glass->dripParticles[2]->PlayCount(),
            plays % 3 == 0 ? 0 : 1) << "the emitters take turns in order";
  EXPECT_GT(r.glass->dripSpawner->SpawnedCount(), 0) << "what the glass loses pours out as drops";
  EXPECT_FALSE(r.failPanel->IsActiveSelf());

  r.glass->SetRotationOnffset(-85);
  // Negative means not drained yet. The first frame with a fill of 0.1 or less is noted once, and
  // the delay to the panel is measured from it; the loop gives up after 600 frames, or 10 s.
  float drainedAt = -1;
  for (int f = 0; f < 600 && !r.failPanel->IsActiveSelf(); ++f) {
    r.Frames(1);
    if (drainedAt < 0 && r.glass->liquidFillAmount <= 0.1f) drainedAt = static_cast<float>(f) / 60;
    if (r.failPanel->IsActiveSelf()) {
      EXPECT_NEAR(static_cast<float>(f) / 60 - drainedAt, 1.0f, 0.05f) << "the fail panel opens 1 s after draining";
    }
  }
  ASSERT_TRUE(r.failPanel->IsActiveSelf());
  EXPECT_EQ(r.glass->failReason, "The water spilled");
  EXPECT_GT(r.s.Find("Rig/Glass/Spout Mount/Spout")->LocalPosition().x, 0) << "leaning right, it pours on the right";
  r.failPanel->SetActive(false);
  // Three seconds are well past the 1 s delay, so a second failure of the still drained glass
  // would have reopened the panel.
  r.Seconds(3);
  EXPECT_FALSE(r.failPanel->IsActiveSelf()) << "a drained glass fails the level once";
  EXPECT_TRUE(r.glass->isActive) << "and keeps rolling and spilling";
}

TEST(CameraPick, ASphereOfRadiusPointThreeAlongTheTouchRayGrabsHandlesOnTheirLayerOnly) {
  struct Case {
    Vec3 touch;
    float handleZ;
    bool grabs;
  };
  // The top handle's collider has radius 0.25 at (0, 6): the sweep touches it up to 0.55 away.
  const Case cases[] = {
      {{0.54f, 6, 0}, 0, true},
      {{0.57f, 6, 0}, 0, false},
      {{0, 6, 0}, 85, true},   // 94.7 units along the ray from the near plane
      {{0, 6, 0}, 91, false},  // beyond 100 units
  };
  for (const Case& c : cases) {
    // A box on layer 0 right in front of the handle does not block the pick.
    nlohmann::json blocker = {{"name", "Blocker"}, {"position", {0, 6, -2}},
                              {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {3, 3, 0.5}}}}}}}};
    RigScene r(nlohmann::json::array({blocker}));
    r.LoadAndPlay();
    // Moving the handle from z = 85 to 91 lengthens the way from 94.7 to 100.7 units, just past
    // the reach of the pick.
    r.s.Find("Rig/Handle Top")->SetPosition({0, 6, c.handleZ});
    r.Down(c.touch);
    r.Frames(1);
    SCOPED_TRACE(c.touch.x + c.handleZ);
    EXPECT_EQ(r.handles[2]->myDragController->isFollowingMouse, c.grabs);
    // A grab turns the handle's body dynamic, so the body and the drag flag must agree in each
    // case.
    EXPECT_EQ(!r.Body(2).IsKinematic(), c.grabs);
  }
}

TEST(CameraPick, AHeldTouchPicksOnlyInTheFrameItWentDown) {
  RigScene r;
  r.LoadAndPlay();
  r.Down({0, 6, 0});
  r.Frames(1);
  // The first pick must have worked, or the body staying kinematic later would prove nothing.
  ASSERT_FALSE(r.Body(2).IsKinematic());
  r.Body(2).SetKinematic(true);  // were the pick to run again, the grab would make it dynamic
  r.Frames(5);
  EXPECT_TRUE(r.Body(2).IsKinematic());
}

TEST(CameraController, FitsThePlayAreaToTheScreenAndAShakeEndsWhereItBegan) {
  struct Case {
    engine::Vec2 screen;
    float size;
  };
  // The size holds at 9 until the screen gets too narrow: 9 × 1080 / 1920 is about 5.06 units to
  // each side, but at 800 × 1600 it would be 4.5, and a size of 10 brings that to 5.
  for (const Case c : {Case{{1080, 1920}, 9}, Case{{1920, 1080}, 9}, Case{{800, 1600}, 10}}) {
    RigScene r;
    r.rt.SetScreenSize(c.screen);
    r.Frames(1);
    EXPECT_FLOAT_EQ(r.camera->OrthographicSize(), c.size);
  }
  RigScene r;
  r.Frames(1);
  const Vec3 start = r.camera->GetNode().Position();
  CameraController::Instance->ShakeCam();
  // The largest distance is kept over the 12 frames, because the end position alone could not tell
  // a finished shake from one that never ran. The final comparison is exact: the shake must
  // restore the start and leave no drift.
  float moved = 0;
  for (int i = 0; i < 12; ++i) {
    r.Frames(1);
    moved = std::max(moved, Vec3::Distance(r.camera->GetNode().Position(), start));
  }
  EXPECT_GT(moved, 0.1f);
  EXPECT_EQ(r.camera->GetNode().Position(), start);
}

}  // namespace
}  // namespace game::testing
