#pragma once
// The two small contracts that tie level objects to the level flow.

namespace engine {
class Node;
}

namespace game {

/// Every object that takes part in a level: the level manager and controllers, the glass, the
/// handles and their followers, the finish zone and every level item. Found on a node with
/// `GetComponent<ILevelItem>()` (the first component that implements it).
class ILevelItem {
 public:
  virtual ~ILevelItem() = default;
  /// The level is loaded.
  virtual void OnLevelINIT() = 0;
  /// The level is torn down, before a reload or before the next level is loaded.
  virtual void OnLevelRESET() = 0;
};

/// An object to which another object delivers itself (a cannon that takes a carried ball).
class IInteraction {
 public:
  virtual ~IInteraction() = default;
  /// `myTransform` is the scene node of the object delivered.
  virtual void OnInteractionEnter(engine::Node& myTransform) = 0;
};

}  // namespace game
