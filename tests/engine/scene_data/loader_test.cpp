/*
 * Loads small JSON scenes and templates through LoadScene and checks the nodes, components,
 * references and action lists that result, or the error when the input is refused. A test writes
 * its files, loads one into a scene and reads the outcome back through Probe components found by
 * path. Templates have to be written before the scene that uses them is loaded, since they are
 * looked up by name during the load. Where one test expects several refusals, the loads get
 * separate Runtimes, so no attempt depends on what an earlier one left in its scene.
 */
#include "engine/scene_data/loader.h"

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/physics/rope.h"
#include "scene_data_test_support.h"

namespace engine {
namespace {

using testing::ContentFixture;
using testing::Probe;

// GoogleTest constructs a new fixture for each test, so every test starts with its own Runtime and
// an unbuilt scene.
struct LoaderTest : ContentFixture {
  Runtime rt;
  // Must stay below rt: members are initialised in declaration order, and this reference is taken
  // from the finished Runtime.
  Scene& scene = rt.GetScene();

  Probe& ProbeAt(const std::string& path) {
    Node* n = scene.Find(path);
    EXPECT_NE(n, nullptr) << path;
    // Skips the lookup when the node is missing, so the failed expectations print the path before
    // anything touches the node.
    Probe* p = n ? n->GetComponent<Probe>() : nullptr;
    EXPECT_NE(p, nullptr) << path;
    return *p;
  }
};

TEST_F(LoaderTest, ReadsNodesComponentsAndFieldsThenBuilds) {
  // Sets every kind of plain field away from zero or empty, so a field that was skipped shows up.
  // The member starting with // must be ignored rather than refused as unknown.
  const auto file = Write("scenes/a.json", R"({
    "// note": "comments are members that start with //",
    "nodes": [
      {"name": "Root", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2], "tag": "Bowl",
       "layer": 9, "keepOnSceneChange": true,
       "components": [{"type": "Probe", "fields": {
          "speed": 2.5, "count": 7, "flag": true, "text": "hi", "offset": [1, 0, -1],
          "turn": [0, 0, 90], "tint": "#FF000080"}}],
       "children": [
         {"name": "Off", "active": false, "components": [{"type": "Probe"}]},
         {"name": "Disabled", "components": [{"type": "Probe", "enabled": false}]}
       ]}
    ]})");
  LoadScene(scene, file);
  ASSERT_TRUE(scene.IsBuilt());
  Node& root = *scene.Find("Root");
  EXPECT_EQ(root.LocalPosition(), (Vec3{1, 2, 3}));
  EXPECT_NEAR(root.LocalEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(root.LocalScale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(root.Tag(), "Bowl");
  EXPECT_EQ(root.Layer(), 9);
  EXPECT_TRUE(root.KeepsOnSceneChange());
  const Probe& p = ProbeAt("Root");
  EXPECT_FLOAT_EQ(p.speed, 2.5f);
  EXPECT_EQ(p.count, 7);
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.text, "hi");
  EXPECT_EQ(p.offset, (Vec3{1, 0, -1}));
  // The file gives Euler degrees while the field holds a rotation that is converted back here, so
  // the comparison needs a tolerance.
  EXPECT_NEAR(p.turn.ToEuler().z, 90, 1e-3);
  // The last two hex digits of the colour are alpha: 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(p.tint.a, 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(p.speedAtCreate, 2.5f);  // fields are in place before the creation call
  EXPECT_TRUE(p.IsCreated());
  // The two switches differ. A component on an inactive node is not created by the load, while a
  // disabled component on an active node is created and merely stays disabled.
  EXPECT_FALSE(scene.Find("Root/Off")->IsActiveSelf());
  EXPECT_FALSE(ProbeAt("Root/Off").IsCreated());
  EXPECT_FALSE(ProbeAt("Root/Disabled").IsEnabled());
  EXPECT_TRUE(ProbeAt("Root/Disabled").IsCreated());
}

TEST_F(LoaderTest, ResolvesNodeAndComponentReferencesInEveryForm) {
  // Covers the reference forms: "#later" goes by id, "/Cam" and "B/C" start at the scene's roots,
  // and ".", "./Kid", ".." and "../B/C" start at the node that holds the component. The object
  // form adds a type and an index, needed here because C carries two Probes. A names nodes that
  // come later in the file, so resolution cannot happen while nodes are still being read.
  const auto file = Write("scenes/refs.json", R"({"nodes": [
    {"name": "A", "components": [{"type": "Probe", "fields": {
        "target": "#later", "peer": "B/C", "camera": "/Cam",
        "nodes": ["#later", ".", "./Kid", "../B/C", null]}}],
     "children": [{"name": "Kid", "components": [{"type": "Probe", "fields": {"target": "..", "peer": ".."}}]}]},
    {"name": "B", "children": [{"name": "C", "id": "later", "components": [
        {"type": "Probe", "fields": {"text": "first"}},
        {"type": "Probe", "fields": {"text": "second", "peer": {"node": ".", "type": "Probe", "index": 0}}}]}]},
    {"name": "Cam", "components": [{"type": "Camera"}]},
    {"name": "D", "components": [{"type": "Probe", "fields": {
        "peer": {"node": "B/C", "type": "Probe", "index": 1}, "target": null}}]}
  ]})");
  LoadScene(scene, file);
  Node* c = scene.Find("B/C");
  Probe& a = ProbeAt("A");
  EXPECT_EQ(a.target, c);
  EXPECT_EQ(a.targetAtCreate, c);  // references are in place before the creation calls
  // A plain string for a component field selects the first component of the field's type on that
  // node.
  EXPECT_EQ(a.peer, c->GetComponents<Probe>()[0]);
  EXPECT_EQ(a.camera, scene.Find("Cam")->GetComponent<Camera>());
  // The list keeps its order, repeats and nulls: C appears twice, through its id and through its
  // path, and the null stays as the last entry.
  EXPECT_EQ(a.nodes, (std::vector<Node*>{c, scene.Find("A"), scene.Find("A/Kid"), c, nullptr}));
  EXPECT_EQ(ProbeAt("A/Kid").target, scene.Find("A"));
  // The same ".." gives a node field the parent itself and a component field the Probe on that
  // parent.
  EXPECT_EQ(ProbeAt("A/Kid").peer, &a);
  EXPECT_EQ(c->GetComponents<Probe>()[1]->peer, c->GetComponents<Probe>()[0]);
  EXPECT_EQ(ProbeAt("D").peer, c->GetComponents<Probe>()[1]);
  EXPECT_EQ(ProbeAt("D").target, nullptr);
}

TEST_F(LoaderTest, ActionListsBindOperationsWithFixedArguments) {
  // The target carries a Camera ahead of its Probe, so a bare "#t" has to find the component that
  // offers the operation and not just take the first one. The third action names the type
  // outright.
  const auto file = Write("scenes/actions.json", R"({"nodes": [
    {"name": "Caller", "components": [{"type": "Probe", "fields": {"actions": [
        {"target": "#t", "operation": "Hit"},
        {"target": "#t", "operation": "Add", "args": [10]},
        {"target": {"node": "#t", "type": "Probe"}, "operation": "Say", "args": ["pop"]}]}}]},
    {"name": "Target", "id": "t", "components": [{"type": "Camera"}, {"type": "Probe"}]}
  ]})");
  LoadScene(scene, file);
  const Probe& caller = ProbeAt("Caller");
  ASSERT_EQ(caller.actions.Size(), 3u);
  // Binds asks whether an operation is in the list, not whether the target type offers it.
  EXPECT_TRUE(caller.actions.Binds("Say"));
  EXPECT_FALSE(caller.actions.Binds("Reset"));
  caller.actions.Invoke();
  caller.actions.Invoke();
  const Probe& target = ProbeAt("Target");
  // Each Invoke adds 1 through Hit and 10 through Add, so two rounds make 22. The arguments are
  // fixed at load and serve both rounds unchanged.
  EXPECT_EQ(target.hits, 22);
  EXPECT_EQ(target.said, "pop");

  ActionList inCode;
  Probe& p = ProbeAt("Caller");
  inCode.Add(p, "Add", {3});
  inCode.Invoke();
  // Starts from zero, because the loaded actions above changed Target and left Caller's own
  // counter alone.
  EXPECT_EQ(p.hits, 3);
  // All three are refused while binding, before any Invoke: an unknown name, an argument of the
  // wrong type, and an argument for an operation that takes none.
  EXPECT_THROW(inCode.Add(p, "Nope"), std::invalid_argument);
  EXPECT_THROW(inCode.Add(p, "Add", {"three"}), std::invalid_argument);
  EXPECT_THROW(inCode.Add(p, "Hit", {1}), std::invalid_argument);
}

TEST_F(LoaderTest, TemplatesAreInstantiatedWithTheirOwnIdsAndOverrides) {
  // The template refers to its own nodes by id and nests a second template, so the ids have to be
  // kept apart for each instance.
  Write("templates/handle.json", R"({"name": "Handle", "id": "self", "position": [0, 1, 0], "layer": 9,
    "components": [{"type": "Probe", "fields": {"speed": 1, "target": "#plunger", "text": "template"}}],
    "children": [
      {"name": "Plunger", "id": "plunger", "components": [{"type": "Probe", "fields": {"target": "#self"}}]},
      {"name": "Rope", "template": "rope"}
    ]})");
  // Neither template declares handleA. The id is given in the scene to the Left instance, so the
  // lookup has to go outward through both templates.
  Write("templates/rope.json",
        R"({"name": "Rope", "components": [{"type": "Probe", "fields": {"target": "#handleA"}}]})");
  // An override without "node" applies to the root of the instance, and "node" is a path below it.
  // "components" and "children" add to what the template brings. Left gives its own position and
  // Right does not, which shows both outcomes for the pose.
  const auto file = Write("scenes/t.json", R"({"nodes": [
    {"template": "handle", "id": "handleA", "name": "Left", "position": [-3, 0, 0]},
    {"template": "handle", "name": "Right", "rotation": [0, 0, 45], "active": false,
     "overrides": [
       {"type": "Probe", "fields": {"speed": 5, "peer": "#handleA"}},
       {"node": "Plunger", "position": [0, -2, 0], "tag": "DragPoint"},
       {"node": "Rope", "type": "Probe", "enabled": false}
     ],
     "components": [{"type": "Camera"}],
     "children": [{"name": "Extra"}]}
  ]})");
  LoadScene(scene, file);
  Node& left = *scene.Find("Left");
  Node& right = *scene.Find("Right");
  EXPECT_EQ(left.LocalPosition(), (Vec3{-3, 0, 0}));  // the instance's pose replaces the template's
  EXPECT_EQ(right.LocalPosition(), (Vec3{0, 1, 0}));  // unless it gives none
  EXPECT_NEAR(right.LocalEulerAngles().z, 45, 1e-3);
  EXPECT_EQ(right.Layer(), 9);
  EXPECT_FALSE(right.IsActiveSelf());
  // Ids inside a template name the nodes of the same instance.
  EXPECT_EQ(ProbeAt("Left").target, scene.Find("Left/Plunger"));
  EXPECT_EQ(ProbeAt("Right").target, scene.Find("Right/Plunger"));
  EXPECT_EQ(ProbeAt("Right/Plunger").target, &right);
  // An id the template does not declare is looked up in the file that uses it.
  EXPECT_EQ(ProbeAt("Left/Rope").target, &left);
  // Right's rope points at Left as well, since the scene's handleA is the only node with that id.
  EXPECT_EQ(ProbeAt("Right/Rope").target, &left);
  // Overrides change chosen fields only.
  EXPECT_FLOAT_EQ(ProbeAt("Left").speed, 1);
  EXPECT_FLOAT_EQ(ProbeAt("Right").speed, 5);
  EXPECT_EQ(ProbeAt("Right").text, "template");
  // The override is written in the scene, so its "#handleA" is looked up among the scene's ids.
  EXPECT_EQ(ProbeAt("Right").peer, left.GetComponent<Probe>());
  EXPECT_EQ(scene.Find("Right/Plunger")->LocalPosition(), (Vec3{0, -2, 0}));
  EXPECT_EQ(scene.Find("Right/Plunger")->Tag(), "DragPoint");
  // Left shares the template with Right but keeps the default tag, so an override must not write
  // into the template's data.
  EXPECT_EQ(scene.Find("Left/Plunger")->Tag(), "Untagged");
  EXPECT_FALSE(ProbeAt("Right/Rope").IsEnabled());
  EXPECT_NE(right.GetComponent<Camera>(), nullptr);
  EXPECT_NE(scene.Find("Right/Extra"), nullptr);
  EXPECT_EQ(left.GetComponent<Camera>(), nullptr);
}

// One refused scene: its text, the exact JSON pointer of the fault, and a piece of the message.
struct BadCase {
  const char* name;
  const char* scene;
  const char* pointer;
  const char* expected;  // a part of what was expected
  // The file the error must name, relative to the content root. It differs from the scene when the
  // fault lies inside a template, and the pointer then starts at that template's root, as in
  // "/components/0/fields/count" for templates/broken.json.
  const char* file = "scenes/bad.json";
};

TEST_F(LoaderTest, BadFilesNameTheFileThePointerAndWhatWasExpected) {
  // loop uses loop2, which uses loop again. The cycle closes while loop2 is being read, so the
  // error names that file and the message lists the whole chain.
  Write("templates/loop.json", R"({"name": "L", "children": [{"template": "loop2"}]})");
  Write("templates/loop2.json", R"({"name": "L2", "children": [{"template": "loop"}]})");
  // Loads as JSON but fails as a Probe, since count is an integer field and 1.5 is not whole.
  Write("templates/broken.json", R"({"name": "B", "components": [{"type": "Probe", "fields": {"count": 1.5}}]})");
  // These two are valid by themselves; they serve the cases where only the override is wrong.
  Write("templates/plain.json", R"({"name": "P", "components": [{"type": "Probe"}]})");
  Write("templates/ball.json", R"({"name": "Ball", "components": [{"type": "SphereCollider"}]})");
  // Pointers follow the JSON Pointer rules: indexes count from 0, and in a member name "~" becomes
  // "~0" and "/" becomes "~1", so "a/b~c" reads "a~1b~0c". The integer cases use 4294967296, which
  // is 2 to the power 32 and would wrap to 0 in a 32-bit int, so the range has to be checked
  // before narrowing. The camera cases compare two fields: a nearClip of 5000 is refused although
  // the file gives no farClip, because the default counts.
  const BadCase cases[] = {
      {"wrong field type",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"speed": "fast"}}]}]})",
       "/nodes/0/components/0/fields/speed", "a number"},
      {"wrong element type",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"offset": [1, "x", 3]}}]}]})",
       "/nodes/0/components/0/fields/offset/1", "a number"},
      {"unknown type", R"({"nodes": [{"name": "A", "components": [{"type": "Probee"}]}]})",
       "/nodes/0/components/0/type", "\"Probee\" is unknown"},
      {"unknown field", R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"sped": 1}}]}]})",
       "/nodes/0/components/0/fields/sped", "a field of Probe"},
      {"unresolved id",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"target": "#nope"}}]}]})",
       "/nodes/0/components/0/fields/target", "no node has the id \"nope\""},
      {"unresolved path in a list",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"nodes": [".", "A/B"]}}]}]})",
       "/nodes/0/components/0/fields/nodes/1", "no node at the path \"A/B\""},
      {"relative path above the roots",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"target": "../../X"}}]}]})",
       "/nodes/0/components/0/fields/target", "goes above the roots"},
      {"component of another type",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"camera": "."}}]}]})",
       "/nodes/0/components/0/fields/camera", "component of the field's type"},
      {"component index out of range",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"peer": {"node": ".", "type": "Probe", "index": 1}}}]}]})",
       "/nodes/0/components/0/fields/peer", "has 1 Probe, so there is no number 1"},
      {"node reference of a wrong shape",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"target": 3}}]}]})",
       "/nodes/0/components/0/fields/target", "a node reference"},
      {"unknown operation",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"actions": [{"target": ".", "operation": "Jump"}]}}]}]})",
       "/nodes/0/components/0/fields/actions/0", "operation \"Jump\""},
      {"operation argument of a wrong type",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"actions": [{"target": ".", "operation": "Add", "args": ["x"]}]}}]}]})",
       "/nodes/0/components/0/fields/actions/0/args/0",
       "an integer from -2147483648 to 2147483647 as argument 1 of \"Add\""},
      {"operation argument missing",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"actions": [{"target": ".", "operation": "Say"}]}}]}]})",
       "/nodes/0/components/0/fields/actions/0/args", "1 argument(s) for \"Say\""},
      {"layer out of range", R"({"nodes": [{"name": "A", "layer": 32}]})", "/nodes/0/layer", "0..31"},
      {"node without a name", R"({"nodes": [{"position": [0, 0, 0]}]})", "/nodes/0", "a \"name\""},
      {"unknown node member", R"({"nodes": [{"name": "A", "postion": [0, 0, 0]}]})", "/nodes/0/postion",
       "not \"postion\""},
      {"escaped member name", R"({"nodes": [{"name": "A", "a/b~c": 1}]})", "/nodes/0/a~1b~0c", "a node member"},
      {"duplicate id", R"({"nodes": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", "/nodes/1/id",
       "already \"A\""},
      {"keep on a child", R"({"nodes": [{"name": "A", "children": [{"name": "B", "keepOnSceneChange": true}]}]})",
       "/nodes/0/children/0/keepOnSceneChange", "only on a root node"},
      {"not JSON", R"({"nodes": [)", "", "valid JSON"},
      {"no nodes", R"({"node": []})", "/node", "a scene member: nodes (not \"node\")"},
      {"missing template", R"({"nodes": [{"template": "ghost"}]})", "/nodes/0/template", "an existing template"},
      {"template outside its folder", R"({"nodes": [{"template": "../scenes/bad"}]})", "/nodes/0/template",
       "leads out of it"},
      {"template that contains itself", R"({"nodes": [{"template": "loop"}]})", "/children/0/template",
       "loop > loop2 > loop", "templates/loop2.json"},
      {"bad value inside a template", R"({"nodes": [{"template": "broken"}]})", "/components/0/fields/count",
       "an integer", "templates/broken.json"},
      {"override of a missing child",
       R"({"nodes": [{"template": "plain", "overrides": [{"node": "Nope", "active": false}]}]})",
       "/nodes/0/overrides/0/node", "has no child \"Nope\""},
      {"override of fields without a type",
       R"({"nodes": [{"template": "plain", "overrides": [{"fields": {"speed": 1}}]}]})", "/nodes/0/overrides/0/fields",
       "a \"type\""},
      {"unknown component member", R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "enable": true}]}]})",
       "/nodes/0/components/0/enable", "a component member: type, enabled or fields (not \"enable\")"},
      {"unknown action member",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"actions": [{"target": ".", "operation": "Hit", "arg": []}]}}]}]})",
       "/nodes/0/components/0/fields/actions/0/arg", "an action member: target, operation or args (not \"arg\")"},
      {"unknown override member", R"({"nodes": [{"template": "plain", "overrides": [{"node": ".", "children": []}]}]})",
       "/nodes/0/overrides/0/children", "an override member: node, type, index, enabled, fields, position"},
      {"unknown reference member",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"peer": {"node": ".", "kind": "Probe"}}}]}]})",
       "/nodes/0/components/0/fields/peer/kind", "a component reference member: node, type or index"},
      // Numbers beyond what the field's C++ type holds.
      {"integer beyond an int",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"count": 4294967296}}]}]})",
       "/nodes/0/components/0/fields/count", "an integer from -2147483648 to 2147483647"},
      {"number beyond a float",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"offset": [0, 1e39, 0]}}]}]})",
       "/nodes/0/components/0/fields/offset/1", "within about ±3.4e38"},
      {"number beyond a double",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"speed": 1e309}}]}]})",
       "/nodes/0/components/0/fields/speed", "range of a double"},
      {"layer beyond an int", R"({"nodes": [{"name": "A", "layer": -4294967296}]})", "/nodes/0/layer",
       "an integer from"},
      // Values that make no physical sense, refused by the ranges of the engine's registrations.
      {"negative radius",
       R"({"nodes": [{"name": "A", "components": [{"type": "SphereCollider", "fields": {"radius": -0.5}}]}]})",
       "/nodes/0/components/0/fields/radius", "a number of 0 or more (not -0.5)"},
      {"negative mass", R"({"nodes": [{"name": "A", "components": [{"type": "RigidBody", "fields": {"mass": -1}}]}]})",
       "/nodes/0/components/0/fields/mass", "a number of 0 or more"},
      {"negative box edge",
       R"({"nodes": [{"name": "A", "components": [{"type": "BoxCollider", "fields": {"size": [1, -2, 1]}}]}]})",
       "/nodes/0/components/0/fields/size/1", "a number of 0 or more (not -2)"},
      {"rope of 100000 segments",
       R"({"nodes": [{"name": "A", "components": [{"type": "Rope", "fields": {"segments": 100000}}]}]})",
       "/nodes/0/components/0/fields/segments", "a number from 1 to 1000 (not 100000)"},
      {"rope of 2000000000 segments",
       R"({"nodes": [{"name": "A", "components": [{"type": "Rope", "fields": {"segments": 2000000000}}]}]})",
       "/nodes/0/components/0/fields/segments", "a number from 1 to 1000"},
      {"particle emitter keeping two billion particles",
       R"({"nodes": [{"name": "A", "components": [{"type": "ParticleEmitter", "fields": {"maxParticles": 2000000000}}]}]})",
       "/nodes/0/components/0/fields/maxParticles", "a number from 0 to 10000"},
      {"drop spawner with a negative rate",
       R"({"nodes": [{"name": "A", "components": [{"type": "DropSpawner", "fields": {"rate": -1}}]}]})",
       "/nodes/0/components/0/fields/rate", "a number of 0 or more"},
      {"rope of no segments",
       R"({"nodes": [{"name": "A", "components": [{"type": "Rope", "fields": {"segments": 0}}]}]})",
       "/nodes/0/components/0/fields/segments", "a number from 1 to 1000"},
      {"near plane beyond the far plane",
       R"({"nodes": [{"name": "A", "components": [{"type": "Camera", "fields": {"farClip": 10, "nearClip": 20}}]}]})",
       "/nodes/0/components/0/fields/nearClip", "a nearClip nearer than the farClip"},
      {"near plane beyond the default far plane",
       R"({"nodes": [{"name": "A", "components": [{"type": "Camera", "fields": {"nearClip": 5000}}]}]})",
       "/nodes/0/components/0/fields/nearClip", "a nearClip nearer than the farClip"},
      {"perspective camera with its near plane behind it",
       R"({"nodes": [{"name": "A", "components": [{"type": "Camera", "fields": {"nearClip": -1}}]}]})",
       "/nodes/0/components/0/fields/nearClip", "a nearClip above 0 for a perspective camera"},
      {"field of view of 180 degrees",
       R"({"nodes": [{"name": "A", "components": [{"type": "Camera", "fields": {"fieldOfView": 180}}]}]})",
       "/nodes/0/components/0/fields/fieldOfView", "a number above 0 and below 180"},
      {"override with a nonsense value",
       R"({"nodes": [{"template": "ball", "overrides": [{"type": "SphereCollider", "fields": {"radius": -1}}]}]})",
       "/nodes/0/overrides/0/fields/radius", "a number of 0 or more"},
      {"override with a bad value",
       R"({"nodes": [{"template": "plain", "overrides": [{"type": "Probe", "fields": {"speed": true}}]}]})",
       "/nodes/0/overrides/0/fields/speed", "a number"},
  };
  for (const BadCase& c : cases) {
    // Adds the case name to any failure below, as all cases share the same lines.
    SCOPED_TRACE(c.name);
    // Each case overwrites the same scene file, while the templates written above stay in place
    // for all of them.
    const auto file = Write("scenes/bad.json", c.scene);
    // A separate Runtime keeps a refused load from affecting the next case.
    Runtime local;
    try {
      LoadScene(local.GetScene(), file);
      ADD_FAILURE() << "loaded without an error";
    } catch (const SceneDataError& e) {
      EXPECT_EQ(e.File(), (root / c.file).string());
      // The whole pointer must match, while the expected text is searched for as a part, so
      // wording around it may change.
      EXPECT_EQ(e.Pointer(), c.pointer);
      EXPECT_NE(e.Expected().find(c.expected), std::string::npos) << e.Expected();
      // The message shown to a user has to carry the file, the pointer and the expectation by
      // itself, without the separate accessors.
      const std::string what = e.what();
      EXPECT_NE(what.find(e.File()), std::string::npos) << what;
      EXPECT_NE(what.find(std::string(c.pointer)), std::string::npos) << what;
      EXPECT_NE(what.find("expected"), std::string::npos) << what;
      // The error must come before the scene is built, so no creation call runs on a half-read
      // scene.
      EXPECT_FALSE(local.GetScene().IsBuilt());
    }
  }
}

TEST_F(LoaderTest, ValuesWithinTheirRangesLoad) {
  // The accepted side of the limits refused above: radius and mass of exactly 0, the full 1000
  // segments, the smallest int, and 3.4e38, just under the largest float. A negative nearClip
  // passes here because the camera is orthographic; a perspective one is refused.
  const auto file = Write("scenes/ok.json", R"({"nodes": [
    {"name": "Cam", "components": [{"type": "Camera", "fields": {"projection": "Orthographic", "nearClip": -5, "farClip": 5}}]},
    {"name": "Ball", "components": [{"type": "SphereCollider", "fields": {"radius": 0}}, {"type": "RigidBody", "fields": {"mass": 0}}]},
    {"name": "Rope", "components": [{"type": "Rope", "fields": {"segments": 1000, "stiffness": 1}}]},
    {"name": "P", "components": [{"type": "Probe", "fields": {"count": -2147483648, "offset": [3.4e38, 0, 0]}}]}
  ]})");
  LoadScene(scene, file);
  EXPECT_EQ(scene.Find("Rope")->GetComponent<Rope>()->Def().segments, 1000);
  EXPECT_EQ(ProbeAt("P").count, -2147483648);
  EXPECT_FLOAT_EQ(scene.Find("Cam")->GetComponent<Camera>()->NearClip(), -5);
}

// `depth` nodes inside one another around `leaf`.
std::string Chain(int depth, const std::string& leaf) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += R"({"name": "N", "children": [)";
    // Every level closes with the same two characters, so appending gives the right order.
    close += "]}";
  }
  return open + leaf + close;
}

// Deep or huge input is refused with the file and the place; nothing recurses through it.
TEST_F(LoaderTest, DeepAndHugeInputIsRefusedNamingTheFile) {
  struct Case {
    // An empty pointer means that the case does not check it.
    std::string name, text, pointer, expected;
  };
  // 10 * 1024 * 1024 is 10485760, the byte count the type name case expects in the message in
  // place of the name.
  const std::string huge(size_t{10} * 1024 * 1024, 'x');
  // A node level opens an object and an array, so 8,000 nodes make about 16,000 levels of JSON,
  // far past the 256 allowed. The bracket case reaches the same limit inside a field value,
  // without nesting any nodes. The last two are shallow but carry enormous strings.
  const Case cases[] = {
      {"8,000-deep children", R"({"nodes": [)" + Chain(8000, R"({"name": "Leaf"})") + "]}", "",
       "at most 256 levels of nested arrays and objects in a scene file"},
      {"50,000-deep field value",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "fields": {"nodes": )" + std::string(50000, '[') +
           std::string(50000, ']') + "}}]}]}",
       "", "at most 256 levels of nested arrays and objects in a scene file"},
      {"10 MB type name", R"({"nodes": [{"name": "A", "components": [{"type": ")" + huge + R"("}]}]})",
       "/nodes/0/components/0/type", "(10485760 bytes) is unknown"},
      {"10 MB member name", R"({"nodes": [{"name": "A", ")" + huge + R"(": 1}]})", "", "a node member"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = Write("scenes/deep.json", c.text);
    Runtime local;
    try {
      LoadScene(local.GetScene(), file);
      ADD_FAILURE() << "loaded without an error";
    } catch (const SceneDataError& e) {
      EXPECT_EQ(e.File(), file.string());
      if (!c.pointer.empty()) {
        EXPECT_EQ(e.Pointer(), c.pointer);
      }
      EXPECT_NE(e.Expected().find(c.expected), std::string::npos) << e.what();
      // The input runs to 10 MB, so a message that quoted it in full would fail here.
      EXPECT_LT(std::string(e.what()).size(), 2000u);
    }
  }
}

TEST_F(LoaderTest, NodesNestedPastTheLimitAreRefusedAlsoAcrossTemplates) {
  // 8,000 nodes deep, handed over already parsed: the loader's own depth bound holds.
  nlohmann::json node = {{"name", "Leaf"}};
  // Builds from the leaf outwards. Moving the finished part into its new parent avoids copying the
  // whole tree at every step.
  for (int i = 0; i < 8000; ++i) node = {{"name", "N"}, {"children", nlohmann::json::array({std::move(node)})}};
  try {
    // This overload takes parsed JSON and a name, so the limit on nested text does not come into
    // play; the name is what the error reports as its file.
    LoadScene(scene, nlohmann::json{{"nodes", nlohmann::json::array({std::move(node)})}}, "deep.json");
    ADD_FAILURE() << "loaded without an error";
  } catch (const SceneDataError& e) {
    EXPECT_EQ(e.File(), "deep.json");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(e.Pointer().rfind("/nodes/0/children/0/children/0/", 0), 0u);
    // The first node is /nodes/0 with two slashes, and each level below adds /children/0 with two
    // more. The 101st node is 100 levels further down: 2 + 2 * 100 = 202.
    EXPECT_EQ(std::count(e.Pointer().begin(), e.Pointer().end(), '/'),
              2 + 2 * static_cast<long>(kMaxNodeDepth));  // the 101st node
    EXPECT_NE(e.Expected().find("a node nested at most 100 deep"), std::string::npos) << e.Expected();
  }

  // 60 nodes deep in a template used 60 deep in a scene: each file is shallow, the nodes are not.
  Write("templates/tall.json", Chain(60, R"({"name": "Leaf"})"));
  // The scene's 60 nodes come first, and the instance shares its node with the template's root,
  // which makes that root the 61st. The limit of 100 is therefore passed at the template's 41st
  // node, and the error names the template's file. Neither file comes near 256 levels of JSON.
  const auto file = Write("scenes/tall.json", R"({"nodes": [)" + Chain(60, R"({"template": "tall"})") + "]}");
  // The fixture's scene already took part in the refused load above.
  Runtime local;
  try {
    LoadScene(local.GetScene(), file);
    ADD_FAILURE() << "loaded without an error";
  } catch (const SceneDataError& e) {
    EXPECT_EQ(e.File(), (root / "templates/tall.json").string());
    EXPECT_NE(e.Expected().find("a node nested at most 100 deep"), std::string::npos) << e.Expected();
  }

  // Templates whose roots are each an instance of the next: bounded by the template nesting.
  for (int i = 0; i < 40; ++i) {
    // Each file is only a reference to the next, so the node depth does not grow and the node
    // limit cannot stop the chain. The last one, t39, names a t40 that is not written; the limit
    // of 32 has to be hit before that.
    Write("templates/t" + std::to_string(i) + ".json", R"({"template": "t)" + std::to_string(i + 1) + "\"}");
  }
  const auto chained = Write("scenes/chained.json", R"({"nodes": [{"template": "t0"}]})");
  Runtime other;
  try {
    LoadScene(other.GetScene(), chained);
    ADD_FAILURE() << "loaded without an error";
  } catch (const SceneDataError& e) {
    // The pointer has no /nodes prefix because it refers to the root of a template file, not to
    // the scene.
    EXPECT_EQ(e.Pointer(), "/template");
    EXPECT_NE(e.Expected().find("templates used inside one another at most 32 deep"), std::string::npos)
        << e.Expected();
  }
}

TEST_F(LoaderTest, TemplatesThatMultiplyPastTheNodeBoundAreRefused) {
  // Each template holds ten of the next: six levels would make a million nodes.
  for (int i = 0; i < 6; ++i) {
    std::string children;
    for (int k = 0; k < 10; ++k)
      children += std::string(k ? ", " : "") + R"({"template": "m)" + std::to_string(i + 1) + "\"}";
    Write("templates/m" + std::to_string(i) + ".json", R"({"name": "M", "children": [)" + children + "]}");
  }
  // Ends the chain with a plain node, so the templates are valid and only their number is refused.
  Write("templates/m6.json", R"({"name": "Leaf"})");
  const auto file = Write("scenes/many.json", R"({"nodes": [{"template": "m0"}]})");
  try {
    LoadScene(scene, file);
    ADD_FAILURE() << "loaded without an error";
  } catch (const SceneDataError& e) {
    // The count has to be checked while nodes are being added, or the million would be made first.
    EXPECT_NE(e.Expected().find("at most 100000 nodes in a scene"), std::string::npos) << e.what();
  }
  // Passing the limit partway must not leave a built scene behind.
  EXPECT_FALSE(scene.IsBuilt());
}

TEST_F(LoaderTest, MissingFileAndBuiltSceneAreRefused) {
  // A file that cannot be read is reported as a data error, like bad content.
  EXPECT_THROW(LoadScene(scene, root / "scenes/none.json"), SceneDataError);
  scene.Build();
  // The file itself is valid, so the refusal can only come from the scene being built already.
  // That is a mistake in the calling code, hence a logic_error and not a SceneDataError.
  const auto file = Write("scenes/ok.json", R"({"nodes": []})");
  EXPECT_THROW(LoadScene(scene, file), std::logic_error);
}

}  // namespace
}  // namespace engine
