#pragma once
// The glass bowl the player steers: it hangs from the rig's ropes, takes each level's start pose,
// fills with liquid, rolls towards the angle the pulling handles ask for, spills when it leans too
// far, breaks on a trap and fails the level when it is broken, torn loose or drained. One per
// scene; it lives across levels.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/math/vec.h"
#include "game/flow/level_item.h"

namespace engine {
class Collider;
class DropSpawner;
class LiquidVolume;
class Node;
class ParticleEmitter;
class RigidBody;
}  // namespace engine

namespace game {

class DragMoverObject;
class SpringConnection;
class SpringObjectMidFinder;

class GlassCharacterController : public engine::Component, public ILevelItem {
 public:
  /// The glass that initialised first; cleared when that glass is destroyed.
  static inline GlassCharacterController* Instance = nullptr;

  /// The tracker of the rig's attachment points; its world position is `GetMidPoint()`.
  SpringObjectMidFinder* springObjectMidFinder = nullptr;
  /// The rig objects that live and reset with the glass: every handle and every follower.
  std::vector<engine::Node*> levelItems;
  /// The first `ILevelItem` of each of `levelItems`, built on the first `OnLevelINIT`.
  std::vector<ILevelItem*> iLevelItems;
  /// The pieces of the broken bowl (children of `fakeBowl`).
  std::vector<engine::Node*> brokenItemsTransforms;
  /// Local positions of the pieces, recorded on the first `OnLevelINIT`.
  std::vector<engine::Vec3> brokenItemsPosz;
  /// Every collider on the glass's own node, found on the first `OnLevelINIT`.
  std::vector<engine::Collider*> mColliders;
  /// One rope anchor node per handle, in handle order.
  std::vector<engine::Node*> myTouchPoints;
  engine::Node* fishHolder = nullptr;
  engine::LiquidVolume* myLiquid = nullptr;
  /// How fast the drawn level follows `liquidFillAmount`, per second.
  float liquidFillSpeed = 5;
  /// Liquid held, 0..1.
  float liquidFillAmount = 0;
  engine::DropSpawner* dripSpawner = nullptr;
  engine::Node* realBowl = nullptr;
  engine::Node* fakeBowl = nullptr;
  /// Played one after another as the glass spills; the first one's parent is the spout.
  std::vector<engine::ParticleEmitter*> dripParticles;
  /// The handles, in the same order as `myTouchPoints`.
  std::vector<DragMoverObject*> dragMoverObjects;
  /// Live: rolling, drawing and spilling liquid, able to fail by draining.
  bool isActive = false;
  SpringConnection* mSpringConnection = nullptr;
  engine::RigidBody* mRigidbody = nullptr;
  bool isBroken = false;
  /// The next drip emitter to play.
  int particlesCounter = 0;
  /// Degrees about the world z axis that the glass rolls towards; written by the handles.
  float rotationOffset = 0;
  /// Why the level was lost, one short line for the fail panel ("" while it is not lost).
  std::string failReason;
  /// The level was won: the glass settles upright in the finish zone and keeps its water.
  bool isWon = false;
  /// Speed (world units per second) at which the pieces of a broken bowl fly apart (scene-set).
  float shatterSpeed = 3;
  /// Drops of water thrown out when the bowl breaks (scene-set).
  int shatterDrops = 40;

  static constexpr const char* kReasonRopeTore = "The rope tore";
  static constexpr const char* kReasonSpilled = "The water spilled";
  static constexpr const char* kReasonBroke = "The bowl broke";
  static constexpr const char* kReasonRopesLost = "Every rope was lost";

  // Level flow.
  void OnLevelINIT() override;
  void OnLevelRESET() override;
  /// Moves glass and touch points to a level's start pose: at once with `quickSet`, else over three
  /// frames that also reconnect the ropes and switch the colliders back on.
  void SetPositions(engine::Vec3 charPosition, const std::vector<engine::Vec3>& handlePositions,
                    const std::vector<engine::Vec3>& dragRot, bool quickSet);
  /// Waits 0.5 s, fills the liquid to 0.8 over 0.75 s, then starts play.
  void StartFillCup();

  /// Tears the rig apart and fails the level 2 s later (once per level).
  void SevereRopeConnections();
  /// The handles and followers stop reacting to the player.
  void SetItemsGameEnd();
  /// The finish zone completed its hold at `zoneCentre`: the glass stops where the ropes can no
  /// longer pull it, turns upright, eases towards the zone's centre and spills no more.
  void OnLevelWon(engine::Vec3 zoneCentre);
  /// A handle lost its rope on a trap: with no rope left holding the bowl the level is lost.
  void OnHandleSevered();
  /// World position of the rig's mid-point tracker.
  engine::Vec3 GetMidPoint() const;
  /// Degrees; the roll target.
  void SetRotationOnffset(float offset);
  /// World positions of the first four touch points (slots without one stay zero).
  std::vector<engine::Vec3> GetHandlePositions(engine::Vec3 charPosition) const;
  float LiquidFillAmount() const { return liquidFillAmount; }
  void LiquidFillAmount(float amount) { liquidFillAmount = amount; }

  /// Shows the broken bowl instead of the intact one.
  void BreakGlass();
  /// The glass's own accumulating delay: `onComplete` runs on the first frame at which the summed
  /// frame times since now exceed `sec`.
  void RunAfter(float sec, std::function<void()> onComplete);

  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnTriggerBegin(engine::Collider& other) override;
  void OnDestroy() override;

 private:
  engine::Routine SetPositionRoutine(engine::Vec3 charPosition, std::vector<engine::Vec3> handlePositions,
                                     std::vector<engine::Vec3> dragRot);
  engine::Routine FillCup(float fillSec, float fillAmount);
  void PlaceTouchPoints(const std::vector<engine::Vec3>& handlePositions, const std::vector<engine::Vec3>& dragRot);
  void PlaceGlass(engine::Vec3 charPosition);
  void SetWaterLevel();
  /// The node the drips fall from: the parent of the first drip emitter.
  engine::Node* Spout() const;

  /// Breaks the rig apart (once per level) and fails the level 2 s later for `reason`.
  void SevereRig(const char* reason);
  /// Fails the level `afterSeconds` from now for `reason`, unless a failure is on its way already.
  void ScheduleFail(const char* reason, float afterSeconds);

  bool initialised_ = false;
  bool drainFailed_ = false;
  bool failScheduled_ = false;
  /// The delay that fails the level; stopped when a level starts, so that a failure scheduled in
  /// the last level (restarted or skipped within its 2 s) never fails this one.
  engine::RoutineHandle failRoutine_;
  /// Physics steps left in which a torn-loose bowl may not move upwards.
  int dropSteps_ = 0;
  /// The pieces of a bowl that broke this step are thrown apart in the next one.
  bool shatterPending_ = false;
  engine::Vec3 zoneCentre_;
  /// Where the scene put the spout (local), taken on the first initialisation.
  engine::Vec3 spoutPosition_;
};

}  // namespace game
