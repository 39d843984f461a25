// The frame cost of every shipped level, headless at 60 frames per second (game, runtime and
// physics: one `StepFrame`), beside bare Bullet stepping the same world: every collider, body and
// rope of the live level rebuilt by hand in a plain Bullet world and stepped as our physics step
// is (0.02 s steps of 4 substeps, as many steps as 60 frames a second make due). Both run in the
// same loop on the same rig at rest once play has started, for 30,000 frames (the first few
// thousand frames of a process run slower for both and make the ratio noisy); the counter `ratio`
// is game / Bullet (goal: at most 1.15). `game_allocs` and `bullet_allocs` count the heap
// allocations of a frame on each side (`new` of any code, and Bullet's own allocator), once play has
// settled; `game_own_allocs` is the game side's without Bullet's allocator (Bullet allocates through
// it alone: its soft-body contacts allocate on both sides), the allocations of our own code, which
// should be none.

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/runner/components.h"
#include "app/runner/run_services.h"
#include "engine/core/clock.h"
#include "engine/core/input.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "engine/scene_data/loader.h"
#include "game/rig/glass_character_controller.h"

namespace {

// Every heap allocation of the process, counted: `new` of any code and Bullet's allocator, and the
// latter on its own. (Not inlined: GCC's view into `free` of a `new` pointer makes it warn of a
// mismatch.)
std::atomic<long long> gAllocations{0};
std::atomic<long long> gBulletAllocations{0};

void* CountedMalloc(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}

void* BulletMalloc(size_t size) {
  gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return CountedMalloc(size);
}

}  // namespace

[[gnu::noinline]] void* operator new(size_t size) {
  if (void* p = CountedMalloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using engine::Vec3;
constexpr float kFrame = 1.0f / 60;

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(engine::Quat q) { return {q.x, q.y, q.z, q.w}; }

// The live level's physics, made again in plain Bullet.
struct BareWorld {
  btSoftBodyRigidBodyCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btSoftBody>> ropes;
  std::map<const engine::RigidBody*, btRigidBody*> bodies;
  double accumulator = 0;

  static std::unique_ptr<btCollisionShape> ShapeOf(const engine::Collider& c) {
    const Vec3 scale = c.GetNode().LossyScale();
    if (auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
      auto s = std::make_unique<btBoxShape>(Bt(Vec3::Scale(box->Size(), scale) * 0.5f));
      s->setMargin(0);
      return s;
    }
    if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
      return std::make_unique<btSphereShape>(sphere->WorldRadius());
    }
    const auto& capsule = dynamic_cast<const engine::CapsuleCollider&>(c);
    Vec3 a, b;
    float r = 0;
    capsule.WorldSegment(a, b, r);
    return std::make_unique<btCapsuleShape>(r, Vec3::Distance(a, b));
  }

  explicit BareWorld(engine::Scene& scene) {
    world.setGravity({0, -9.81f, 0});
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    info.m_gravity = {0, -9.81f, 0};
    info.air_density = 0;
    info.m_sparsesdf.Initialize();
    for (engine::Collider* c : scene.FindComponents<engine::Collider>()) {
      if (!c->IsActiveAndEnabled()) continue;
      shapes.push_back(ShapeOf(*c));
      btCollisionShape* shape = shapes.back().get();
      btTransform pose(Bt(c->GetNode().Rotation()), Bt(c->WorldCenter()));
      engine::RigidBody* rb = c->AttachedRigidBody();
      if (rb && rb->IsActiveAndEnabled() && c == c->GetNode().GetComponent<engine::Collider>()) {
        const bool kinematic = rb->IsKinematic();
        btVector3 inertia(0, 0, 0);
        if (!kinematic) shape->calculateLocalInertia(rb->Mass(), inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(kinematic ? 0 : rb->Mass(), nullptr, shape, inertia);
        ci.m_startWorldTransform = pose;
        ci.m_linearDamping = rb->LinearDamping();
        ci.m_angularDamping = rb->AngularDamping();
        auto body = std::make_unique<btRigidBody>(ci);
        if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (c->IsTrigger()) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        const engine::AxisFlags fp = rb->FrozenPosition(), fr = rb->FrozenRotation();
        body->setLinearFactor({fp.x ? 0.0f : 1.0f, fp.y ? 0.0f : 1.0f, fp.z ? 0.0f : 1.0f});
        body->setAngularFactor({fr.x ? 0.0f : 1.0f, fr.y ? 0.0f : 1.0f, fr.z ? 0.0f : 1.0f});
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        bodies[rb] = body.get();
        objects.push_back(std::move(body));
      } else {
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(shape);
        obj->setWorldTransform(pose);
        if (c->IsTrigger()) obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(obj));
      }
    }
    for (engine::Rope* r : scene.FindComponents<engine::Rope>()) {
      if (!r->IsActiveAndEnabled()) continue;
      const engine::RopeDef& def = r->Def();
      const std::vector<Vec3> points = r->Points();
      btSoftBody* rope = btSoftBodyHelpers::CreateRope(info, Bt(points.front()), Bt(points.back()), def.segments - 1, 0);
      rope->m_cfg.piterations = def.iterations;
      rope->m_cfg.kAHR = def.anchorHardness;
      rope->m_cfg.kDP = def.damping;
      rope->m_materials[0]->m_kLST = def.stiffness;
      rope->getCollisionShape()->setMargin(def.margin);
      rope->setTotalMass(def.mass);
      rope->updateConstants();
      const float link = r->RestLength() / static_cast<float>(rope->m_links.size());
      for (int l = 0; l < rope->m_links.size(); ++l) {
        rope->m_links[l].m_rl = link;
        rope->m_links[l].m_c1 = link * link;
      }
      rope->m_bUpdateRtCst = false;
      for (const auto end : {engine::RopeEnd::Start, engine::RopeEnd::End}) {
        engine::Node* at = r->Attachment(end);
        if (!at || !r->IsPinned(end)) continue;
        const engine::RigidBody* rb = at->GetComponentInParent<engine::RigidBody>();
        auto it = rb ? bodies.find(rb) : bodies.end();
        if (it == bodies.end()) continue;
        const Vec3 local = rb->GetNode().InverseTransformPoint(at->Position());
        const int node = end == engine::RopeEnd::Start ? 0 : rope->m_nodes.size() - 1;
        rope->appendAnchor(node, it->second, Bt(local), end == engine::RopeEnd::End);
      }
      world.addSoftBody(rope);
      ropes.emplace_back(rope);
    }
  }
  ~BareWorld() {
    for (auto& r : ropes) world.removeSoftBody(r.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  /// What one 60 Hz frame costs the physics: the 0.02 s steps due, each as 4 substeps.
  void Frame() {
    accumulator += kFrame;
    while (accumulator >= 0.02 - 1e-9) {
      accumulator -= 0.02;
      for (int i = 0; i < 4; ++i) world.stepSimulation(0.005f, 0, 0.005f);
    }
  }
};

void LevelFrame(benchmark::State& state) {
  btAlignedAllocSetCustom(BulletMalloc, std::free);
  const int level = static_cast<int>(state.range(0));
  const fs::path dir = fs::temp_directory_path() / ("ropebowl-bench-level-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    // A run of its own, as the game makes one: its values, store and stand-ins end with it.
    engine::RunContext run;
    app::HandStandIns(run);
    engine::Paths::SetDataDir(dir);
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 24, 9));
    app::RegisterAllComponents();
    engine::Runtime rt;
    engine::LoadScene(rt.GetScene(), engine::ScenePath("game"));
    rt.StepFrame(kFrame);
    // The Z key moves on by one level, as a developer would.
    for (int i = 0; i < level; ++i) {
      rt.GetInput().InjectKeyDown(engine::Key::Z);
      rt.StepFrame(kFrame);
    }
    for (int i = 0; i < 150; ++i) rt.StepFrame(kFrame);  // the fill, then a second of play
    if (!game::GlassCharacterController::Instance || !game::GlassCharacterController::Instance->isActive) {
      state.SkipWithError("the level did not start");
      return;
    }
    BareWorld bare(rt.GetScene());
    for (int i = 0; i < 60; ++i) bare.Frame();
    double gameSeconds = 0, bulletSeconds = 0;
    long long gameAllocs = 0, gameOwnAllocs = 0, bulletAllocs = 0;
    for (auto _ : state) {
      const long long a0 = gAllocations.load(std::memory_order_relaxed);
      const long long b0 = gBulletAllocations.load(std::memory_order_relaxed);
      const auto t0 = std::chrono::steady_clock::now();
      rt.StepFrame(kFrame);
      const auto t1 = std::chrono::steady_clock::now();
      const long long a1 = gAllocations.load(std::memory_order_relaxed);
      const long long b1 = gBulletAllocations.load(std::memory_order_relaxed);
      bare.Frame();
      const auto t2 = std::chrono::steady_clock::now();
      gameAllocs += a1 - a0;
      gameOwnAllocs += (a1 - a0) - (b1 - b0);
      bulletAllocs += gAllocations.load(std::memory_order_relaxed) - a1;
      gameSeconds += std::chrono::duration<double>(t1 - t0).count();
      bulletSeconds += std::chrono::duration<double>(t2 - t1).count();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["game_us"] = gameSeconds / n * 1e6;
    state.counters["bullet_us"] = bulletSeconds / n * 1e6;
    state.counters["ratio"] = gameSeconds / bulletSeconds;
    state.counters["game_allocs"] = static_cast<double>(gameAllocs) / n;
    state.counters["game_own_allocs"] = static_cast<double>(gameOwnAllocs) / n;
    state.counters["bullet_allocs"] = static_cast<double>(bulletAllocs) / n;
    rt.Quit();
  }
  fs::remove_all(dir);
}
// Every shipped level: one solution file per level (the autoplay needs each), `level-NN.json`; the
// `level-NN.not-NAME.json` scripts beside them are not levels.
int ShippedLevels() {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(engine::Paths::ContentDir() / "solutions", ec)) {
    const std::string name = entry.path().filename().string();
    count += name.starts_with("level-") && name.ends_with(".json") && name.find('.') == name.size() - 5 ? 1 : 0;
  }
  return count;
}

[[maybe_unused]] const auto* const kLevelFrame = benchmark::RegisterBenchmark("LevelFrame", LevelFrame)
                                                     ->ArgName("level")
                                                     ->DenseRange(0, std::max(ShippedLevels(), 1) - 1)
                                                     ->UseManualTime()
                                                     ->Unit(benchmark::kMicrosecond)
                                                     ->Iterations(30000);

}  // namespace
