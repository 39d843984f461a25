#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

std::vector<std::string> gCalls;

class Recorder : public Component {
 public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  void OnCreate() override { Add("create"); }
  void OnEnable() override { Add("enable"); }
  void OnDisable() override { Add("disable"); }
  void OnStart() override { Add("start"); }
  void OnPhysicsStep() override { Add("step"); }
  void OnFrame() override {
    Add("frame");
    if (postInFrame) GetRuntime().GetQueue().Post([this] { Add("queue"); });
    if (routineInFrame) {
      routineInFrame = false;
      StartRoutine(Tick(*this));
    }
  }
  void OnLateFrame() override { Add("late"); }
  void OnQuit() override { Add("quit"); }
  void OnDestroy() override { Add("destroy"); }

  static Routine Tick(Recorder& self) {
    co_await NextFrame{};
    self.Add("routine");
  }
  void Add(const std::string& what) { gCalls.push_back(name_ + ":" + what); }

  bool postInFrame = false;
  bool routineInFrame = false;

 private:
  std::string name_;
};

class FrameLoop : public ::testing::Test {
 protected:
  void SetUp() override { gCalls.clear(); }
  /// The calls so far without the physics steps (whose count depends on accumulated time).
  static std::vector<std::string> NonStepCalls() {
    std::vector<std::string> out;
    for (const auto& c : gCalls) {
      if (c.find(":step") == std::string::npos) out.push_back(c);
    }
    return out;
  }
  Runtime rt;
  Scene& scene = rt.GetScene();
};

TEST_F(FrameLoop, RunsThePhasesInOrder) {
  Recorder& a = scene.CreateNode("a").AddComponent<Recorder>("a");
  a.postInFrame = true;
  a.routineInFrame = true;
  scene.Build();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:create", "a:enable"}));
  gCalls.clear();
  a.postInFrame = false;
  rt.StepFrame(1.0f / 60);  // 0.0167 s accumulated: no physics step yet
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:start", "a:frame", "a:late"}));
  gCalls.clear();
  a.postInFrame = true;
  rt.StepFrame(1.0f / 60);  // 0.0333 s: one step; the routine started last frame resumes
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:step", "a:frame", "a:routine", "a:late", "a:queue"}));
}

TEST_F(FrameLoop, PhysicsStepsFollowScaledTimeAndFrameTimeIsCapped) {
  Recorder& a = scene.CreateNode("a").AddComponent<Recorder>("a");
  scene.Build();
  auto steps = [&] {
    const auto n = std::count(gCalls.begin(), gCalls.end(), "a:step");
    gCalls.clear();
    return n;
  };
  rt.StepFrame(0.1f);
  EXPECT_EQ(steps(), 5);
  rt.StepFrame(5.0f);  // cut to 1/3 s: 16 steps, 0.0133 s carried over
  EXPECT_EQ(steps(), 16);
  EXPECT_NEAR(rt.GetTime().DeltaTime(), 1.0f / 3, 1e-6f);
  rt.GetTime().SetTimeScale(0.5f);
  rt.StepFrame(0.1f);  // 0.05 scaled + 0.0133 carried
  EXPECT_EQ(steps(), 3);
  rt.GetTime().SetTimeScale(0);
  rt.StepFrame(0.1f);
  EXPECT_EQ(steps(), 0);
  EXPECT_FLOAT_EQ(rt.GetTime().DeltaTime(), 0);
  EXPECT_FLOAT_EQ(rt.GetTime().UnscaledDeltaTime(), 0.1f);
  (void)a;
}

// Restarted, the physics steps fall on the frames after it as they fall on a fresh scene's frames
// after the one in which it started (a level loaded on the first frame), whatever earlier frames
// left unstepped: called between frames, or in a first-frame call before the frame's steps.
TEST_F(FrameLoop, RestartedPhysicsStepsFallOnTheFramesOfAFreshStart) {
  class Restarter : public Component {
   public:
    void OnStart() override { GetNode().GetScene().RestartPhysicsSteps(); }
  };
  auto stepsPerFrame = [](Runtime& r, int frames) {
    std::vector<long> out;
    for (int i = 0; i < frames; ++i) {
      gCalls.clear();
      r.StepFrame(1.0f / 60);
      out.push_back(std::count(gCalls.begin(), gCalls.end(), "a:step"));
    }
    return out;
  };
  Runtime freshRt;
  freshRt.GetScene().CreateNode("a").AddComponent<Recorder>("a");
  freshRt.GetScene().Build();
  const std::vector<long> fresh = stepsPerFrame(freshRt, 14);
  for (const bool inFrame : {false, true}) {
    SCOPED_TRACE(inFrame ? "in a first-frame call" : "between frames");
    Runtime r;
    Node& a = r.GetScene().CreateNode("a");
    a.AddComponent<Recorder>("a");
    r.GetScene().Build();
    stepsPerFrame(r, 4);  // a third of a step left over
    if (inFrame) {
      a.AddComponent<Restarter>();
      EXPECT_EQ(stepsPerFrame(r, 13), std::vector<long>(fresh.begin(), fresh.end() - 1));
    } else {
      r.GetScene().RestartPhysicsSteps();
      EXPECT_EQ(stepsPerFrame(r, 13), std::vector<long>(fresh.begin() + 1, fresh.end()));
    }
  }
}

TEST_F(FrameLoop, InactiveNodesAreCreatedWhenFirstSwitchedOnAndStartNextFrame) {
  Node& parent = scene.CreateNode("parent");
  parent.SetActive(false);
  Node& child = parent.CreateChild("child");
  child.AddComponent<Recorder>("c");
  scene.Build();
  rt.StepFrame(1.0f / 60);
  EXPECT_TRUE(gCalls.empty());
  parent.SetActive(true);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c:create", "c:enable"}));
  gCalls.clear();
  rt.StepFrame(1.0f / 60);
  EXPECT_EQ(NonStepCalls(), (std::vector<std::string>{"c:start", "c:frame", "c:late"}));
  gCalls.clear();
  parent.SetActive(false);
  parent.SetActive(true);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c:disable", "c:enable"}));  // created and started once
}

TEST_F(FrameLoop, DestroyTakesEffectAtTheEndOfTheFrame) {
  Node& a = scene.CreateNode("a");
  a.AddComponent<Recorder>("a");
  scene.CreateNode("b").AddComponent<Recorder>("b");
  scene.Build();
  rt.StepFrame(1.0f / 60);
  gCalls.clear();
  scene.Destroy(a);
  EXPECT_NE(scene.Find("a"), nullptr);  // still there until the frame ends
  rt.StepFrame(1.0f / 60);
  EXPECT_EQ(NonStepCalls(), (std::vector<std::string>{"a:frame", "b:frame", "a:late", "b:late", "a:disable", "a:destroy"}));
  EXPECT_EQ(scene.Find("a"), nullptr);
  gCalls.clear();
  rt.StepFrame(1.0f / 60);
  EXPECT_EQ(NonStepCalls(), (std::vector<std::string>{"b:frame", "b:late"}));
}

TEST_F(FrameLoop, SceneChangeKeepsMarkedNodesAndUnloadsTheRest) {
  Node& keep = scene.CreateNode("services");
  keep.SetKeepOnSceneChange(true);
  keep.AddComponent<Recorder>("keep");
  scene.CreateNode("level").AddComponent<Recorder>("level");
  scene.Build();
  rt.StepFrame(1.0f / 60);
  gCalls.clear();
  rt.ChangeScene("next", [](Scene& s) { s.CreateNode("fresh").AddComponent<Recorder>("fresh"); });
  rt.StepFrame(1.0f / 60);
  EXPECT_EQ(NonStepCalls(), (std::vector<std::string>{"keep:frame", "level:frame", "keep:late", "level:late",
                                              "level:disable", "level:destroy", "fresh:create", "fresh:enable"}));
  Scene& next = rt.GetScene();
  EXPECT_EQ(next.Name(), "next");
  ASSERT_NE(next.Find("services"), nullptr);
  EXPECT_EQ(&next.Find("services")->GetScene(), &next);
  EXPECT_EQ(next.Find("level"), nullptr);
  gCalls.clear();
  rt.StepFrame(1.0f / 60);
  EXPECT_EQ(NonStepCalls(), (std::vector<std::string>{"fresh:start", "keep:frame", "fresh:frame", "keep:late", "fresh:late"}));
  gCalls.clear();
  rt.Quit();
  rt.Quit();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"keep:quit", "fresh:quit"}));
}

// Runs `action` in its first frame call; it uses no other frame call.
class Switcher : public Component {
 public:
  void OnFrame() override {
    if (action) std::exchange(action, nullptr)();
  }
  std::function<void()> action;
};

// Only late calls: it is left out of the other frame calls once their empty versions ran.
class LateOnly : public Component {
 public:
  void OnLateFrame() override { gCalls.emplace_back("lateOnly:late"); }
};

// A component's frame call may switch, start or add the components after it in the same pass; those
// switched on get their call in that pass, those switched off or added do not.
TEST_F(FrameLoop, SwitchesMadeByAFrameCallTakeEffectWithinTheSamePass) {
  struct Case {
    const char* name;
    std::function<void(Node& b, Recorder& bRec, Node& spare)> action;
    bool bStartsOff;
    std::vector<std::string> calls;  // of the frame with the switch, without the physics steps
    std::vector<std::string> next;   // of the frame after it
  };
  const std::vector<Case> cases = {
      {"a later component switched on", [](Node&, Recorder& b, Node&) { b.SetEnabled(true); }, true,
       {"b:enable", "b:frame", "lateOnly:late", "b:late"}, {"b:frame", "lateOnly:late", "b:late"}},
      {"a later component switched off", [](Node&, Recorder& b, Node&) { b.SetEnabled(false); }, false,
       {"b:disable", "lateOnly:late"}, {"lateOnly:late"}},
      {"a later node switched off", [](Node& b, Recorder&, Node&) { b.SetActive(false); }, false,
       {"b:disable", "lateOnly:late"}, {"lateOnly:late"}},
      {"a component added", [](Node&, Recorder&, Node& spare) { spare.AddComponent<Recorder>("new"); }, false,
       {"new:create", "new:enable", "b:frame", "lateOnly:late", "b:late"},
       {"new:start", "b:frame", "new:frame", "lateOnly:late", "b:late", "new:late"}},
  };
  for (const Case& c : cases) {
    gCalls.clear();
    Runtime runtime;
    Scene& s = runtime.GetScene();
    Switcher& a = s.CreateNode("a").AddComponent<Switcher>();
    Node& spare = s.CreateNode("spare");
    s.CreateNode("lateOnly").AddComponent<LateOnly>();
    Node& bNode = s.CreateNode("b");
    Recorder& b = bNode.AddComponent<Recorder>("b");
    s.Build();
    // Two frames, so that the calls' lists are made and kept.
    runtime.StepFrame(1.0f / 60);
    if (c.bStartsOff) b.SetEnabled(false);
    runtime.StepFrame(1.0f / 60);
    gCalls.clear();
    a.action = [&] { c.action(bNode, b, spare); };
    runtime.StepFrame(1.0f / 60);
    EXPECT_EQ(NonStepCalls(), c.calls) << c.name;
    gCalls.clear();
    runtime.StepFrame(1.0f / 60);
    EXPECT_EQ(NonStepCalls(), c.next) << c.name;
  }
}

TEST(NodePose, WorldAndLocalPosesAgreeThroughTheHierarchy) {
  Runtime rt;
  Node& parent = rt.GetScene().CreateNode("p");
  parent.SetLocalPosition({1, 2, 3});
  parent.SetLocalEulerAngles({0, 90, 0});
  parent.SetLocalScale({2, 2, 2});
  Node& child = parent.CreateChild("c");
  child.SetLocalPosition({1, 0, 0});
  const Vec3 p = child.Position();
  EXPECT_NEAR(p.x, 1, 1e-5f);
  EXPECT_NEAR(p.y, 2, 1e-5f);
  EXPECT_NEAR(p.z, 1, 1e-5f);  // +x turned 90 about y points to -z, times scale 2
  child.SetPosition({5, 5, 5});
  EXPECT_NEAR(Vec3::Distance(child.Position(), {5, 5, 5}), 0, 1e-5f);
  child.SetParent(nullptr);
  EXPECT_NEAR(Vec3::Distance(child.Position(), {5, 5, 5}), 0, 1e-5f);
  EXPECT_NEAR(Quat::Angle(child.Rotation(), Quat::Euler(0, 90, 0)), 0, 1e-2f);
  EXPECT_THROW(parent.SetParent(&parent), std::invalid_argument);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

struct QuietSystem : SceneSystem {
  explicit QuietSystem(Scene&) {}
};

struct LateSystem : SceneSystem {
  explicit LateSystem(Scene&) {}
  void AfterRoutines(float) override { ++ran; }
  int ran = 0;
};

// Makes more systems from inside its hook, as a lazily created world or tween runner would.
struct SpawningSystem : SceneSystem {
  explicit SpawningSystem(Scene& s) : scene(s) {}
  void AfterInput() override {
    scene.System<LateSystem>();
    struct Filler : SceneSystem {
      explicit Filler(Scene&) {}
    };
    scene.System<Filler>();
  }
  Scene& scene;
};

TEST(SceneSystems, ASystemMadeInsideAHookJoinsTheSameFrame) {
  Runtime rt;
  rt.GetScene().System<SpawningSystem>();
  rt.GetScene().System<QuietSystem>();  // one after the spawner, so that a stale loop would read it
  rt.GetScene().Build();
  rt.StepFrame(1.0f / 60);
  ASSERT_NE(rt.GetScene().FindSystem<LateSystem>(), nullptr);
  EXPECT_EQ(rt.GetScene().FindSystem<LateSystem>()->ran, 1);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

std::vector<std::string> gSeen;  // the order the ranked systems below ran in

template <SystemOrder Order>
struct RankedSystem : SceneSystem {
  static constexpr SystemOrder kOrder = Order;
  explicit RankedSystem(Scene&) {}
  void AfterInput() override { gSeen.push_back("input " + std::to_string(static_cast<int>(Order))); }
  void PhysicsStep(float) override { gSeen.push_back("step " + std::to_string(static_cast<int>(Order))); }
};

TEST(SceneSystems, EachPhaseRunsTheSystemsByTheirRankNotByWhenTheyWereMade) {
  gSeen.clear();
  Runtime rt;
  // Made last-first: the physics world before the UI, as a level's colliders load before its canvas.
  rt.GetScene().System<RankedSystem<SystemOrder::Probes>>();
  rt.GetScene().System<RankedSystem<SystemOrder::Physics>>();
  rt.GetScene().System<RankedSystem<SystemOrder::Ui>>();
  rt.GetScene().Build();
  rt.StepFrame(0.02f);
  EXPECT_EQ(gSeen, (std::vector<std::string>{"input 10", "input 20", "input 60", "step 10", "step 20", "step 60"}));
}

}  // namespace
}  // namespace engine
