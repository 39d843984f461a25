// One 0.02 s physics step of the rope rig (glass, three held handles with 20-segment ropes, 20
// static and 5 dynamic boxes) through our physics layer, beside the same world stepped in bare
// Bullet; and both without the ropes.

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"

namespace {

using engine::Vec3;

// Both builders read this count, so the ropes match link for link. `CreateRope` makes two more
// nodes than its resolution argument, hence `kSegments - 1` there: 19 gives 21 nodes and 20 links.
constexpr int kSegments = 20;
const Vec3 kGlass{0, 1, 0};
const Vec3 kHandles[3] = {{-3, 4, 0}, {3, 4, 0}, {0, 6, 0}};
// On the glass's surface (radius 0.6): the ropes collide with the glass and hang clear of it.
const Vec3 kAttach[3] = {{-0.496f, 0.372f, 0}, {0.496f, 0.372f, 0}, {0, 0.62f, 0}};

// Unit boxes with centres from x = -9.5 to 9.5 join into one floor, 20 long, with its top at y =
// -2.5.
Vec3 StaticBox(int i) { return {-9.5f + static_cast<float>(i), -3, 0}; }
// Centres at x = -6, -3, 0, 3 and 6. A crate is 0.5 high, so its underside is at -2.25 - 0.25 =
// -2.5 and it starts resting on the floor instead of falling onto it.
Vec3 DynamicBox(int i) { return {-6 + 3.0f * static_cast<float>(i), -2.25f, 0}; }

// Has to describe the same world as `BareWorld`, or the two timings can't be compared. Values not
// set here come from the defaults of the defs, while `BareWorld` writes its numbers out, so a
// changed default must be carried over there by hand.
void BuildLayerScene(engine::Scene& s, bool ropes) {
  auto& glass = s.CreateNode("glass");
  glass.SetPosition(kGlass);
  engine::RigidBodyDef g;
  g.freezePosition = {false, false, true};
  g.freezeRotation = {true, true, true};
  glass.AddComponent<engine::RigidBody>(g);
  glass.AddComponent<engine::SphereCollider>(
      engine::SphereColliderDef{.center = {}, .radius = 0.6f, .isTrigger = false});
  for (int i = 0; i < 3; ++i) {
    auto& handle = s.CreateNode("handle");
    handle.SetPosition(kHandles[i]);
    engine::RigidBodyDef h;
    h.mass = 0.25f;
    h.isKinematic = true;
    handle.AddComponent<engine::RigidBody>(h);
    handle.AddComponent<engine::SphereCollider>(
        engine::SphereColliderDef{.center = {}, .radius = 0.25f, .isTrigger = false});
    // Skips the rope alone: the handle stays, so both variants have the same rigid bodies and
    // differ by the cost of the ropes.
    if (!ropes) continue;
    auto& attach = glass.CreateChild("attach");
    attach.SetLocalPosition(kAttach[i]);
    engine::RopeDef r;
    r.start = &attach;
    r.end = &handle;
    r.segments = kSegments;
    r.slack = 1.02f;
    s.CreateNode("rope").AddComponent<engine::Rope>(r);
  }
  for (int i = 0; i < 20; ++i) {
    auto& b = s.CreateNode("wall");
    b.SetPosition(StaticBox(i));
    b.AddComponent<engine::BoxCollider>(engine::BoxColliderDef{.center = {}, .size = {1, 1, 1}, .isTrigger = false});
  }
  for (int i = 0; i < 5; ++i) {
    auto& b = s.CreateNode("crate");
    b.SetPosition(DynamicBox(i));
    b.AddComponent<engine::RigidBody>();
    b.AddComponent<engine::BoxCollider>(
        engine::BoxColliderDef{.center = {}, .size = {0.5f, 0.5f, 0.5f}, .isTrigger = false});
  }
  s.Build();
}

// Calls the physics step directly, not a whole frame, so the other phases of the runtime stay out
// of the time. The benchmark argument is 1 with ropes and 0 without.
void BM_LayerStep(benchmark::State& state) {
  const bool ropes = state.range(0) != 0;
  engine::Runtime rt;
  BuildLayerScene(rt.GetScene(), ropes);
  auto& world = rt.GetScene().System<engine::PhysicsWorld>();
  for (int i = 0; i < 100; ++i) world.PhysicsStep(0.02f);  // settle
  for (auto _ : state) world.PhysicsStep(0.02f);
}
BENCHMARK(BM_LayerStep)->ArgName("ropes")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same world without our layer: Bullet objects made and stepped by hand.
struct BareWorld {
  // The world keeps pointers to the four members above it, so they must be declared first and thus
  // outlive it. The vectors come after it and die before it, which is why the destructor has to
  // empty the world.
  btSoftBodyRigidBodyCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btSoftBody>> ropes;

  // The returned pointer is only borrowed: `objects` owns the body. The shape must come from
  // `Shape`, as the body doesn't own it. A kinematic body gets mass 0 and no inertia, whatever
  // `mass` says, since Bullet treats a body with mass as dynamic.
  btRigidBody* Body(btCollisionShape* shape, float mass, Vec3 at, bool kinematic) {
    btVector3 inertia(0, 0, 0);
    if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin({at.x, at.y, at.z});
    auto body = std::make_unique<btRigidBody>(info);
    if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Otherwise Bullet would put resting bodies to sleep and skip them, and the measured step
    // would get cheaper as the run went on.
    body->setActivationState(DISABLE_DEACTIVATION);
    btRigidBody* raw = body.get();
    world.addRigidBody(raw);
    objects.push_back(std::move(body));
    return raw;
  }
  // Each shape has its own heap allocation, so the pointer returned stays valid when the vector
  // grows.
  btCollisionShape* Shape(std::unique_ptr<btCollisionShape> s) {
    shapes.push_back(std::move(s));
    return shapes.back().get();
  }

  explicit BareWorld(bool withRopes, bool withRig = true) {
    world.setGravity({0, -9.81f, 0});
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    // Soft bodies take their gravity from this struct, not from the world's `setGravity`, so both
    // must be set alike.
    info.m_gravity = {0, -9.81f, 0};
    info.air_density = 0;
    info.m_sparsesdf.Initialize();
    // Leaves an empty world with its settings made, for `BM_BareBodies` to fill.
    if (!withRig) return;
    btRigidBody* glass = Body(Shape(std::make_unique<btSphereShape>(0.6f)), 1, kGlass, false);
    // A factor of 0 locks an axis: the glass moves in the XY plane and never turns, as with the
    // freeze flags of the layer scene.
    glass->setLinearFactor({1, 1, 0});
    glass->setAngularFactor({0, 0, 0});
    for (int i = 0; i < 3; ++i) {
      btRigidBody* handle = Body(Shape(std::make_unique<btSphereShape>(0.25f)), 0.25f, kHandles[i], true);
      if (!withRopes) continue;
      const Vec3 a = kGlass + kAttach[i];
      const Vec3 b = kHandles[i];
      btSoftBody* rope = btSoftBodyHelpers::CreateRope(info, {a.x, a.y, a.z}, {b.x, b.y, b.z}, kSegments - 1, 0);
      rope->m_cfg.piterations = 16;
      rope->m_cfg.kAHR = 0.7f;
      rope->getCollisionShape()->setMargin(0.02f);
      rope->setTotalMass(0.2f);
      // Must come before the slack is applied, because it resets every rest length to the current
      // distance between the nodes.
      rope->updateConstants();
      for (int l = 0; l < rope->m_links.size(); ++l) {
        // The third rope runs from y = 1.62 to 6, so a link is 4.38 / 20 = 0.219 long and gets a
        // rest length of about 0.2234.
        rope->m_links[l].m_rl *= 1.02f;
        // The link solver works with this cached square, so it has to follow each change of
        // `m_rl`.
        rope->m_links[l].m_c1 = rope->m_links[l].m_rl * rope->m_links[l].m_rl;
      }
      // Building the links raised this flag. Left set, it would make the next step recompute the
      // constants and lose the slack.
      rope->m_bUpdateRtCst = false;
      // As the layer's ropes do: they collide with the glass, not with their handle.
      rope->appendAnchor(0, glass, btVector3(kAttach[i].x, kAttach[i].y, kAttach[i].z), false);
      rope->appendAnchor(rope->m_nodes.size() - 1, handle, btVector3(0, 0, 0), true);
      world.addSoftBody(rope);
      ropes.emplace_back(rope);
    }
    for (int i = 0; i < 20; ++i) {
      auto box = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
      box->setMargin(0);
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(Shape(std::move(box)));
      const Vec3 p = StaticBox(i);
      obj->getWorldTransform().setOrigin({p.x, p.y, p.z});
      // Static against static never pairs, as in a plain Bullet set-up.
      world.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      objects.push_back(std::move(obj));
    }
    for (int i = 0; i < 5; ++i) {
      auto box = std::make_unique<btBoxShape>(btVector3(0.25f, 0.25f, 0.25f));
      box->setMargin(0);
      Body(Shape(std::move(box)), 1, DynamicBox(i), false);
    }
  }
  // One loop serves static objects and rigid bodies, as Bullet's `removeCollisionObject`
  // recognises a rigid body and removes it as one.
  ~BareWorld() {
    for (auto& r : ropes) world.removeSoftBody(r.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  void Step() {
    // With 0 as the maximum of substeps, Bullet advances by exactly the time passed, without
    // accumulating or interpolating: 4 × 0.005 = 0.02 s.
    for (int i = 0; i < 4; ++i) world.stepSimulation(0.005f, 0, 0.005f);
  }
};

void BM_BareBulletStep(benchmark::State& state) {
  BareWorld bare(state.range(0) != 0);
  for (int i = 0; i < 100; ++i) bare.Step();
  for (auto _ : state) bare.Step();
}
BENCHMARK(BM_BareBulletStep)->ArgName("ropes")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Spheres of radius 0.25 on a grid 1 unit apart (none touching), at rest, no gravity.
Vec3 GridSphere(int i) {
  // Fills rows of 20, then layers of 400: sphere 437 is at column 17, row 1, layer 1.
  const int column = i % 20, row = (i / 20) % 20, layer = i / 400;
  return {static_cast<float>(column), static_cast<float>(row), static_cast<float>(layer)};
}

engine::PhysicsWorld& BuildSpheres(engine::Scene& s, int count) {
  auto& world = s.System<engine::PhysicsWorld>();
  world.SetGravity({0, 0, 0});
  for (int i = 0; i < count; ++i) {
    auto& n = s.CreateNode("ball");
    n.SetPosition(GridSphere(i));
    n.AddComponent<engine::RigidBody>();
    n.AddComponent<engine::SphereCollider>(
        engine::SphereColliderDef{.center = {}, .radius = 0.25f, .isTrigger = false});
  }
  s.Build();
  return world;
}

void BM_LayerBodies(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Runtime rt;
  auto& world = BuildSpheres(rt.GetScene(), count);
  for (int i = 0; i < 5; ++i) world.PhysicsStep(0.02f);  // built and settled
  for (auto _ : state) world.PhysicsStep(0.02f);
  state.counters["bodies"] = count;
}
BENCHMARK(BM_LayerBodies)->ArgName("bodies")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_BareBodies(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BareWorld bare(false, false);
  // The constructor has set normal gravity, and a body takes on the world's gravity when added, so
  // this comes before the spheres.
  bare.world.setGravity({0, 0, 0});
  bare.world.getWorldInfo().m_gravity = {0, 0, 0};
  for (int i = 0; i < count; ++i) bare.Body(bare.Shape(std::make_unique<btSphereShape>(0.25f)), 1, GridSphere(i), false);
  for (int i = 0; i < 5; ++i) bare.Step();
  for (auto _ : state) bare.Step();
  state.counters["bodies"] = count;
}
BENCHMARK(BM_BareBodies)->ArgName("bodies")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A scene of spheres built and its first step taken (the world is built in that step).
void BM_LayerBodiesFirstStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Only a new runtime has a first step to measure, so each iteration makes one. Its
    // construction and destruction are untimed; creating the nodes, `Build` and the step are
    // timed.
    auto rt = std::make_unique<engine::Runtime>();
    state.ResumeTiming();
    BuildSpheres(rt->GetScene(), count).PhysicsStep(0.02f);
    state.PauseTiming();
    rt.reset();
    // The library expects a running timer when an iteration ends.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LayerBodiesFirstStep)->ArgName("bodies")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
