#pragma once
// First-time help for a new player. On the first level an animated finger shows a drag from a
// handle until the player grabs one (a player who starts further on, and grabs there, never sees
// it, and the levels there show their own hints); the first time a kind of item appears in a loaded level, a
// one-line hint says what to do with it ("Stick a handle to a dark wall"). Items carry their hint
// (`ItemHint`, put on the item templates, so new levels inherit it); the controller remembers every
// hint it has shown in the value store ("ShownHints"), so a player sees each once. A level with
// several unseen kinds shows the newest kind first (the one whose first level in the level order
// comes latest): a player who opens a level further on learns its own item before the basics.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {
class ComponentRegistry;
class Node;
class TextLabel;
class UiRect;
}  // namespace engine

namespace sdk {
class BrixString;
}

namespace game {

class DragMoverObject;

/// Marks a level object as one of a kind that gets a first-time hint.
class ItemHint : public engine::Component {
 public:
  /// The kind, the same for every object of it ("wall", "cannon", ...).
  std::string key;
  /// The line shown, short enough for one line of the HUD.
  std::string text;
};

class HintController : public engine::Component {
 public:
  /// The hint line, and the node that holds it with its backing (shown and hidden together).
  engine::TextLabel* label = nullptr;
  engine::Node* banner = nullptr;
  /// The finger (a UI node with a `UiRect` anchored at the screen's bottom-left corner).
  engine::Node* finger = nullptr;
  /// The handle the finger drags, and the drag it shows (world units from the handle).
  engine::Node* dragFrom = nullptr;
  engine::Vec3 dragBy{2, -2, 0};
  /// The line shown with the finger.
  std::string dragText = "Drag a handle";
  /// Seconds a hint line stays up.
  float hintSeconds = 5;
  /// Seconds of one drag of the finger, there and back to the start.
  float fingerPeriod = 1.6f;
  /// The level (child index of the level manager) whose start the finger belongs to.
  int32_t fingerLevel = 0;

  /// The key under which the finger's hint is remembered.
  static constexpr const char* kDragKey = "drag";

  /// Whether the hint of `key` was shown before (in this or an earlier run).
  bool WasShown(const std::string& key) const;
  /// The hints waiting to be shown in this level, first first.
  const std::vector<const ItemHint*>& Pending() const { return pending_; }
  /// Whether the finger is out now.
  bool IsFingerShown() const { return fingerShown_; }
  /// The child index of the level manager's first level that holds an item of `key`; 0 for a kind
  /// that lies outside the levels (the finish zone, seen on every level) or in none of them.
  int32_t FirstLevelOf(const std::string& key) const;

  void OnStart() override;
  void OnFrame() override;

 private:
  friend class HintWatch;
  /// `component` is about to be freed or to leave the scene: nothing kept may point at it.
  void Forget(const engine::Component& component);
  /// The components used every frame, looked up again (at a level's start, or after one went).
  void LookUpParts();
  void MapFirstLevels();
  void MarkShown(const std::string& key);
  void CollectPending();
  void ShowLine(const std::string& text);
  void HideAll();
  void PlaceFinger(float seconds);
  bool AnyHandleHeld() const;
  bool IsPlayLive() const;
  bool IsPanelOpen() const;
  bool IsFingerLevel() const;

  std::unique_ptr<sdk::BrixString> shown_;
  // Per kind, the first level that holds it; made once, as the levels are scene data.
  std::map<std::string, int32_t, std::less<>> firstLevels_;
  bool levelsMapped_ = false;
  std::vector<const ItemHint*> pending_;
  // Kept from the level's start, so that a frame looks nothing up; `Forget` drops what goes, and
  // `partsStale_` has them looked up again before the next frame uses them.
  std::vector<DragMoverObject*> handles_;
  DragMoverObject* dragHandle_ = nullptr;  // on `dragFrom`
  engine::UiRect* fingerRect_ = nullptr;   // on `finger`
  bool partsStale_ = true;
  bool watched_ = false;  // known to this scene's `HintWatch`
  // Whether the drag's hint was shown, kept beside the store: read every frame, it would copy the
  // stored text of every key shown.
  bool dragShown_ = false;
  bool wasLive_ = false;
  bool fingerShown_ = false;
  bool lineShown_ = false;
  float lineTime_ = 0;
  float fingerTime_ = 0;
};

/// Registers "ItemHint" (fields `key`, `text`) and "HintController" (fields `label`, `banner`,
/// `finger`, `dragFrom`, `dragBy`, `dragText`, `hintSeconds`, `fingerPeriod`, `fingerLevel`).
void RegisterHints(engine::ComponentRegistry& registry);

}  // namespace game
