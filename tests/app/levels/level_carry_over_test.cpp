// A level reached by playing the level before it plays exactly as the same level opened on a fresh
// start: the autoplay's run of two levels against its run of the second alone, compared frame by
// frame from the end of the second level's start pose to its win (every node's pose and on/off
// state, every body's kind and motion, every rope's points, the handles', followers' and glass's
// state). What the last level leaves behind (a rope's shape, a handle left falling, a follower
// left where a drag ended, the glass's lean, where the physics steps fall between frames, the order
// in which the world finds its contacts, the camera shake's random draws) shows here as a difference.

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/game_run.h"
#include "app/runner/options.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "game/flow/level_manager.h"
#include "game/rig/drag_mover_hidden_controller.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/glass_character_controller.h"

namespace {

namespace fs = std::filesystem;
using engine::Quat;
using engine::Vec3;

/// The state of one frame: a hash of every value, and, when asked for, the values by name.
class FrameState {
 public:
  explicit FrameState(bool describe) : describe_(describe) {}

  void Visit(const engine::Node& node) {
    if (!node.IsActiveInHierarchy()) return;
    // The HUD's first-time hints are shown once per player, on purpose: not part of the level.
    if (node.Parent() == nullptr && node.Name() == "Canvas") return;
    where_ = describe_ ? node.Path() : std::string();
    Add("pose", node.Position(), node.Rotation());
    for (const auto& c : node.Components()) {
      if (const auto* handle = dynamic_cast<const game::DragMoverObject*>(c.get())) {
        // A torn-off handle stays switched off until play starts again.
        Add("handle", handle->isActive, handle->isActive && handle->IsEnabled(), handle->setRotation);
        continue;
      }
      Add("enabled", c->IsEnabled());
      if (const auto* body = dynamic_cast<const engine::RigidBody*>(c.get())) {
        Add("body", body->IsKinematic(), body->Velocity(), body->AngularVelocity());
      } else if (const auto* rope = dynamic_cast<const engine::Rope*>(c.get())) {
        Add("rope", rope->IsPinned(engine::RopeEnd::Start), rope->IsPinned(engine::RopeEnd::End), rope->Collisions(),
            rope->Damping());
        for (Vec3 p : rope->Points()) Add("rope point", p);
      } else if (const auto* follower = dynamic_cast<const game::DragMoverHiddenController*>(c.get())) {
        Add("follower", follower->isActive, follower->isFollowingMouse);
      } else if (const auto* glass = dynamic_cast<const game::GlassCharacterController*>(c.get())) {
        // The fill amount is kept from the last level until the fill sets it.
        Add("glass", glass->isActive, glass->isBroken, glass->rotationOffset, glass->particlesCounter,
            glass->isActive ? glass->liquidFillAmount : 0.0f);
      }
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) Visit(node.Child(i));
  }

  uint64_t Hash() const { return hash_; }
  const std::vector<std::pair<std::string, std::string>>& Described() const { return described_; }

 private:
  template <class... T>
  void Add(const char* what, const T&... values) {
    std::string text;
    (Put(values, text), ...);
    if (describe_) described_.emplace_back(where_ + " " + what, text);
  }
  void Mix(uint64_t bits) {
    for (int i = 0; i < 8; ++i) hash_ = (hash_ ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
  }
  void Put(bool v, std::string& text) {
    Mix(v ? 1 : 2);
    if (describe_) text += v ? "yes " : "no ";
  }
  void Put(int v, std::string& text) {
    Mix(static_cast<uint64_t>(static_cast<int64_t>(v)));
    if (describe_) text += std::to_string(v) + " ";
  }
  void Put(float v, std::string& text) {
    Mix(std::bit_cast<uint32_t>(v));
    if (describe_) {
      char b[24];
      std::snprintf(b, sizeof b, "%.9g ", static_cast<double>(v));
      text += b;
    }
  }
  void Put(Vec3 v, std::string& text) {
    for (float f : {v.x, v.y, v.z}) Put(f, text);
  }
  void Put(Quat q, std::string& text) {
    for (float f : {q.x, q.y, q.z, q.w}) Put(f, text);
  }

  bool describe_;
  uint64_t hash_ = 14695981039346656037ull;
  std::string where_;
  std::vector<std::pair<std::string, std::string>> described_;
};

/// Records the frames of one level of an autoplay run: the `load`-th load (1 the first), from the
/// first frame after it to the next load.
class LevelRecorder : public app::FrameHost {
 public:
  LevelRecorder(int64_t load, std::optional<size_t> describeFrame) : load_(load), describeFrame_(describeFrame) {}

  bool BeginFrame(engine::Runtime&, int64_t, double&) override {
    const game::LevelManager* levels = game::LevelManager::Instance;
    const int64_t loads = levels ? levels->LoadCount() : 0;
    recording_ = loads == load_;
    return true;
  }
  void EndFrame(engine::Runtime& rt, int64_t) override {
    if (!recording_) return;
    const bool describe = describeFrame_ == hashes.size();
    FrameState state(describe);
    for (const engine::Node* root : rt.GetScene().Roots()) state.Visit(*root);
    hashes.push_back(state.Hash());
    if (describe) described = state.Described();
    const game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
    if (!playStart && glass && glass->isActive) playStart = hashes.size() - 1;
  }

  std::vector<uint64_t> hashes;
  std::optional<size_t> playStart;
  std::vector<std::pair<std::string, std::string>> described;

 private:
  int64_t load_;
  std::optional<size_t> describeFrame_;
  bool recording_ = false;
};

struct LevelRun {
  std::vector<uint64_t> hashes;
  std::optional<size_t> playStart;
  std::vector<std::pair<std::string, std::string>> described;
  std::string summary;
};

/// The autoplay from level `first` for `levels` levels; records the last level played.
LevelRun Autoplay(int32_t first, int64_t levels, std::optional<size_t> describeFrame = std::nullopt) {
  const fs::path data = fs::temp_directory_path() /
                        ("ropebowl-level-start-" + std::to_string(::getpid()) + "-" + std::to_string(first));
  fs::remove_all(data);
  app::RunOptions options;
  options.headless = true;
  options.dataDir = data;
  options.contentDir = fs::path(ROPEBOWL_SOURCE_DIR) / "content";
  options.clock = app::ParseClock("2026-03-01T12:00:00");
  options.autoplay = true;
  options.level = first;
  options.levels = levels;
  LevelRecorder recorder(levels, describeFrame);
  std::ostringstream out, err;
  const int code = app::RunGame(options, out, err, &recorder);
  fs::remove_all(data);
  EXPECT_EQ(code, 0) << err.str();
  return {std::move(recorder.hashes), recorder.playStart, std::move(recorder.described), out.str()};
}

// The start pose takes the frame of the load and the next two: the glass stands at its place in
// the first frame after the load, and the ropes are laid and the world's contacts found afresh
// at the start of the third.
constexpr size_t kStartPoseFrames = 2;

TEST(LevelStart, AReachedLevelPlaysFrameForFrameAsWhenOpenedFresh) {
  struct Case {
    int32_t level;
    const char* before;  // what the level before leaves behind
  };
  const Case cases[] = {
      {10, "a crate level: ropes, followers and the physics steps' phase left behind"},
      {5, "a handle lost to a trap, left falling with its rope torn off"},
      {12, "a cannon level: its camera shake drew from the shared random source"},
      {8, "a crate level: the world then finds the handles' contacts in another order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " after " + c.before);
    const LevelRun fresh = Autoplay(c.level, 1);
    const LevelRun reached = Autoplay(c.level - 1, 2);
    ASSERT_GT(fresh.hashes.size(), 120u) << "the level was not played to its win: " << fresh.summary;
    ASSERT_TRUE(fresh.playStart.has_value());
    EXPECT_EQ(reached.playStart, fresh.playStart) << "play starts in another frame after the load";
    std::optional<size_t> first;
    for (size_t i = kStartPoseFrames; i < fresh.hashes.size() && i < reached.hashes.size() && !first; ++i) {
      if (fresh.hashes[i] != reached.hashes[i]) first = i;
    }
    if (!first && fresh.hashes.size() == reached.hashes.size()) continue;
    if (!first) {
      ADD_FAILURE() << "the level is won after " << fresh.hashes.size() << " frames when opened fresh and after "
                    << reached.hashes.size() << " when reached by playing";
      continue;
    }
    // Where the two first part, by name.
    const LevelRun a = Autoplay(c.level, 1, first);
    const LevelRun b = Autoplay(c.level - 1, 2, first);
    std::string shown;
    int count = 0;
    for (size_t i = 0; i < a.described.size() && i < b.described.size(); ++i) {
      if (a.described[i] == b.described[i]) continue;
      if (++count > 8) break;
      shown += "\n  " + a.described[i].first + "\n    fresh:   " + a.described[i].second + "\n    reached: " +
               b.described[i].second + (a.described[i].first == b.described[i].first ? "" : " (at " + b.described[i].first + ")");
    }
    ADD_FAILURE() << "frame " << *first << " after the load (play starts at " << *fresh.playStart
                  << ") differs:" << shown;
  }
}

}  // namespace
