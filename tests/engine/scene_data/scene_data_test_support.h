/*
 * Gives tests a component that records what reaches it and a content folder to load it from. The
 * fixture registers the component, builds an empty folder and points Paths at it; Write then puts
 * files there. Operations change hits and said, and OnCreate copies two fields, so a test can see
 * both what ran and whether the fields were filled by then. The destructor puts the former content
 * folder back before it deletes its own.
 */
#pragma once
// A component with a field of every kind, and a temporary content folder, for the loader tests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/component.h"
#include "engine/core/paths.h"
#include "engine/scene_data/action_list.h"
#include "engine/scene_data/registry.h"

namespace engine::testing {

struct Probe : Component {
  float speed = 0;
  int count = 0;
  bool flag = false;
  std::string text;
  Vec3 offset;
  Quat turn;
  Color tint;
  Node* target = nullptr;
  Probe* peer = nullptr;
  Camera* camera = nullptr;
  std::vector<Node*> nodes;
  ActionList actions;

  int hits = 0;
  std::string said;
  // Starts at -1, not at speed's default 0, so a test can tell an OnCreate that never ran from one
  // that saw an unset speed.
  float speedAtCreate = -1;
  Node* targetAtCreate = nullptr;

  void OnCreate() override {
    speedAtCreate = speed;
    targetAtCreate = target;
  }
  void Hit() { ++hits; }
  void Add(int n) { hits += n; }
  void Say(std::string s) { said = std::move(s); }
};

inline void RegisterProbe() {
  ComponentRegistry& r = ComponentRegistry::Global();
  RegisterEngineComponents(r);
  r.Register<Probe>("Probe")
      .Field("speed", &Probe::speed)
      .Field("count", &Probe::count)
      .Field("flag", &Probe::flag)
      .Field("text", &Probe::text)
      .Field("offset", &Probe::offset)
      .Field("turn", &Probe::turn)
      .Field("tint", &Probe::tint)
      .Field("target", &Probe::target)
      .Field("peer", &Probe::peer)
      .Field("camera", &Probe::camera)
      .Field("nodes", &Probe::nodes)
      .Field("actions", &Probe::actions)
      .Operation("Hit", &Probe::Hit)
      .Operation("Add", &Probe::Add)
      .Operation("Say", &Probe::Say);
}

/// A content folder in the temporary directory, made the current one while the fixture lives.
struct ContentFixture : ::testing::Test {
  std::filesystem::path root;
  // Read by the member initializer, before the constructor body changes the directory, so it holds
  // the former one.
  std::filesystem::path savedContent = Paths::ContentDir();

  ContentFixture() {
    RegisterProbe();
    // Process id, suite and test name together keep tests that run in parallel processes in
    // separate folders.
    root =
        std::filesystem::temp_directory_path() /
        ("ropebowl-content-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run with the same process id may have left behind.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "templates");
    Paths::SetContentDir(root);
  }
  ~ContentFixture() override {
    Paths::SetContentDir(savedContent);
    std::filesystem::remove_all(root);
  }
  std::filesystem::path Write(const std::string& relative, const std::string& text) {
    auto p = root / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
};

}  // namespace engine::testing
