#include "game/flow/hint_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/camera.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/scene_data/registry.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "game/rig/drag_mover_hidden_controller.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/glass_character_controller.h"
#include "sdk/data/brix_data.h"

namespace game {
namespace {

// Shown keys are kept as one text, each key between commas (",drag,wall,"), so that a key is
// found whole and the value stays one line of the store.
std::string Marked(const std::string& key) { return "," + key + ","; }

}  // namespace

// Tells a scene's hint controllers of every component that is about to be freed or to leave the
// scene, so that the parts they keep from a level's start never dangle.
class HintWatch final : public engine::SceneSystem {
 public:
  explicit HintWatch(engine::Scene& /*scene*/) {}
  void Add(HintController& controller) { controllers_.push_back(&controller); }
  void ComponentDestroyed(engine::Component& component) override {
    std::erase(controllers_, &component);
    for (HintController* controller : controllers_) controller->Forget(component);
    // A controller that goes (or moves to another scene with its node) hears of itself last: it
    // joins the watch of whichever scene it runs in next.
    if (auto* self = dynamic_cast<HintController*>(&component)) self->watched_ = false;
  }

 private:
  std::vector<HintController*> controllers_;
};

void HintController::OnStart() {
  shown_ = std::make_unique<sdk::BrixString>("", "ShownHints");
  dragShown_ = WasShown(kDragKey);
  HideAll();
}

bool HintController::WasShown(const std::string& key) const {
  if (!shown_) return false;
  return shown_->Value().find(Marked(key)) != std::string::npos;
}

void HintController::MarkShown(const std::string& key) {
  if (key == kDragKey) dragShown_ = true;
  if (!shown_ || WasShown(key)) return;
  std::string all = shown_->Value();
  if (all.empty()) all = ",";
  shown_->Value(all + key + ",");
}

void HintController::Forget(const engine::Component& component) {
  std::erase(pending_, &component);
  const bool kept = &component == dragHandle_ || &component == fingerRect_ ||
                    std::find(handles_.begin(), handles_.end(), &component) != handles_.end();
  if (!kept) return;
  std::erase(handles_, &component);
  if (&component == dragHandle_) dragHandle_ = nullptr;
  if (&component == fingerRect_) fingerRect_ = nullptr;
  // One that replaces it is found before the next frame.
  partsStale_ = true;
}

void HintController::LookUpParts() {
  handles_ = GetScene().FindComponents<DragMoverObject>();
  dragHandle_ = dragFrom ? dragFrom->GetComponent<DragMoverObject>() : nullptr;
  fingerRect_ = finger ? finger->GetComponent<engine::UiRect>() : nullptr;
  partsStale_ = false;
}

void HintController::MapFirstLevels() {
  const LevelManager* levels = LevelManager::Instance;
  if (!levels) return;
  const engine::Node& node = levels->GetNode();
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    for (const ItemHint* hint : node.Child(i).GetComponentsInChildren<ItemHint>(true)) {
      firstLevels_.try_emplace(hint->key, static_cast<int32_t>(i));
    }
  }
  levelsMapped_ = true;
}

int32_t HintController::FirstLevelOf(const std::string& key) const {
  const auto it = firstLevels_.find(key);
  return it == firstLevels_.end() ? 0 : it->second;
}

bool HintController::IsPlayLive() const {
  const GlassCharacterController* glass = GlassCharacterController::Instance;
  if (!glass || !glass->isActive || glass->isBroken) return false;
  // The handles stop at the level's end (won, drained): no more hints then.
  return !dragHandle_ || dragHandle_->isActive;
}

bool HintController::IsPanelOpen() const {
  const UIManager* ui = UIManager::Instance;
  if (!ui) return false;
  return (ui->successPanel && ui->successPanel->IsActiveSelf()) || (ui->failPanel && ui->failPanel->IsActiveSelf());
}

bool HintController::IsFingerLevel() const {
  const LevelManager* levels = LevelManager::Instance;
  return levels && levels->levelID == fingerLevel;
}

bool HintController::AnyHandleHeld() const {
  for (const DragMoverObject* handle : handles_) {
    if (handle->myDragController && handle->myDragController->isFollowingMouse) return true;
  }
  return false;
}

void HintController::CollectPending() {
  // Looked up once per level, not per frame: a scene walk is the costliest thing here. The store is
  // read again too, in case another value object wrote the shown keys meanwhile.
  LookUpParts();
  dragShown_ = WasShown(kDragKey);
  if (!levelsMapped_) MapFirstLevels();
  pending_.clear();
  for (const ItemHint* hint : GetScene().FindComponents<ItemHint>()) {
    if (hint->key.empty() || WasShown(hint->key)) continue;
    const bool queued = std::any_of(pending_.begin(), pending_.end(), [&](const ItemHint* h) { return h->key == hint->key; });
    if (!queued) pending_.push_back(hint);
  }
  // The newest kind first. A player who plays through has seen the older kinds' hints on earlier
  // levels and meets only this level's new one; a player who opens a level further on (a fresh
  // store has seen nothing) learns first what the level is about, and the basics after it.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [&](const ItemHint* a, const ItemHint* b) { return FirstLevelOf(a->key) > FirstLevelOf(b->key); });
}

void HintController::ShowLine(const std::string& text) {
  if (label) label->SetText(text);
  if (banner) banner->SetActive(true);
  lineShown_ = true;
  lineTime_ = 0;
}

void HintController::HideAll() {
  if (banner) banner->SetActive(false);
  if (finger) finger->SetActive(false);
  lineShown_ = false;
  fingerShown_ = false;
}

void HintController::PlaceFinger(float seconds) {
  engine::Camera* camera = engine::Camera::Main(GetScene());
  engine::UiRect* rect = fingerRect_;
  if (!camera || !rect || !dragFrom) return;
  // Press, drag out over most of the period, lift and come back: an ease in and out of the drag.
  const float period = std::max(0.2f, fingerPeriod);
  const float t = std::fmod(seconds, period) / period;
  const float along = std::clamp((t - 0.12f) / 0.6f, 0.0f, 1.0f);
  const float eased = along * along * (3 - 2 * along);
  const engine::Vec3 world = dragFrom->Position() + dragBy * eased;
  const engine::Vec3 screen = camera->WorldToScreenPoint(world);
  const float scale = engine::UiScale(camera->ScreenSize());
  if (scale <= 0) return;
  rect->anchor = {0, 0};
  rect->position = {screen.x / scale, screen.y / scale};
}

void HintController::OnFrame() {
  if (!watched_) {
    GetScene().System<HintWatch>().Add(*this);
    watched_ = true;
    partsStale_ = true;
  }
  if (partsStale_) LookUpParts();
  const bool live = IsPlayLive() && !IsPanelOpen();
  if (live && !wasLive_) CollectPending();
  wasLive_ = live;
  if (!live) {
    if (lineShown_ || fingerShown_) HideAll();
    return;
  }
  const float dt = GetTime().UnscaledDeltaTime();
  // A player's first grab, on whichever level, is the one the finger waits for.
  if (!dragShown_ && AnyHandleHeld()) {
    MarkShown(kDragKey);
    if (fingerShown_) {
      HideAll();
      return;
    }
  }
  // On its level the finger comes first, until the first grab; its line stays with it. Elsewhere
  // the level's own hints have the line.
  if (!dragShown_ && finger && dragFrom && IsFingerLevel()) {
    if (!fingerShown_) {
      finger->SetActive(true);
      fingerShown_ = true;
      fingerTime_ = 0;
      ShowLine(dragText);
    }
    fingerTime_ += dt;
    PlaceFinger(fingerTime_);
    return;
  }
  if (fingerShown_) HideAll();
  if (lineShown_) {
    lineTime_ += dt;
    if (lineTime_ >= hintSeconds) {
      if (banner) banner->SetActive(false);
      lineShown_ = false;
    }
    return;
  }
  if (!pending_.empty()) {
    const ItemHint* next = pending_.front();
    pending_.erase(pending_.begin());
    MarkShown(next->key);
    ShowLine(next->text);
  }
}

void RegisterHints(engine::ComponentRegistry& registry) {
  registry.Register<ItemHint>("ItemHint").Field("key", &ItemHint::key).Field("text", &ItemHint::text);
  registry.Register<HintController>("HintController")
      .Field("label", &HintController::label)
      .Field("banner", &HintController::banner)
      .Field("finger", &HintController::finger)
      .Field("dragFrom", &HintController::dragFrom)
      .Field("dragBy", &HintController::dragBy)
      .Field("dragText", &HintController::dragText)
      .Field("hintSeconds", &HintController::hintSeconds)
      .Field("fingerPeriod", &HintController::fingerPeriod)
      .Field("fingerLevel", &HintController::fingerLevel);
}

}  // namespace game
