#include "engine/scene_data/loader.h"

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "scene_data_test_support.h"

namespace engine {
namespace {

using testing::ContentFixture;
using testing::Probe;

struct LoaderTest : ContentFixture {
  Runtime rt;
  Scene& scene = rt.GetScene();

  Probe& ProbeAt(const std::string& path) {
    Node* n = scene.Find(path);
    EXPECT_NE(n, nullptr) << path;
    Probe* p = n ? n->GetComponent<Probe>() : nullptr;
    EXPECT_NE(p, nullptr) << path;
    return *p;
  }
};

TEST_F(LoaderTest, ReadsNodesComponentsAndFieldsThenBuilds) {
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
  EXPECT_NEAR(p.turn.ToEuler().z, 90, 1e-3);
  EXPECT_NEAR(p.tint.a, 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(p.speedAtCreate, 2.5f);  // fields are in place before the creation call
  EXPECT_TRUE(p.IsCreated());
  EXPECT_FALSE(scene.Find("Root/Off")->IsActiveSelf());
  EXPECT_FALSE(ProbeAt("Root/Off").IsCreated());
  EXPECT_FALSE(ProbeAt("Root/Disabled").IsEnabled());
  EXPECT_TRUE(ProbeAt("Root/Disabled").IsCreated());
}

TEST_F(LoaderTest, ResolvesNodeAndComponentReferencesInEveryForm) {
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
  EXPECT_EQ(a.peer, c->GetComponents<Probe>()[0]);
  EXPECT_EQ(a.camera, scene.Find("Cam")->GetComponent<Camera>());
  EXPECT_EQ(a.nodes, (std::vector<Node*>{c, scene.Find("A"), scene.Find("A/Kid"), c, nullptr}));
  EXPECT_EQ(ProbeAt("A/Kid").target, scene.Find("A"));
  EXPECT_EQ(ProbeAt("A/Kid").peer, &a);
  EXPECT_EQ(c->GetComponents<Probe>()[1]->peer, c->GetComponents<Probe>()[0]);
  EXPECT_EQ(ProbeAt("D").peer, c->GetComponents<Probe>()[1]);
  EXPECT_EQ(ProbeAt("D").target, nullptr);
}

TEST_F(LoaderTest, ActionListsBindOperationsWithFixedArguments) {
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
  EXPECT_TRUE(caller.actions.Binds("Say"));
  EXPECT_FALSE(caller.actions.Binds("Reset"));
  caller.actions.Invoke();
  caller.actions.Invoke();
  const Probe& target = ProbeAt("Target");
  EXPECT_EQ(target.hits, 22);
  EXPECT_EQ(target.said, "pop");

  ActionList inCode;
  Probe& p = ProbeAt("Caller");
  inCode.Add(p, "Add", {3});
  inCode.Invoke();
  EXPECT_EQ(p.hits, 3);
  EXPECT_THROW(inCode.Add(p, "Nope"), std::invalid_argument);
  EXPECT_THROW(inCode.Add(p, "Add", {"three"}), std::invalid_argument);
  EXPECT_THROW(inCode.Add(p, "Hit", {1}), std::invalid_argument);
}

TEST_F(LoaderTest, TemplatesAreInstantiatedWithTheirOwnIdsAndOverrides) {
  Write("templates/handle.json", R"({"name": "Handle", "id": "self", "position": [0, 1, 0], "layer": 9,
    "components": [{"type": "Probe", "fields": {"speed": 1, "target": "#plunger", "text": "template"}}],
    "children": [
      {"name": "Plunger", "id": "plunger", "components": [{"type": "Probe", "fields": {"target": "#self"}}]},
      {"name": "Rope", "template": "rope"}
    ]})");
  Write("templates/rope.json",
        R"({"name": "Rope", "components": [{"type": "Probe", "fields": {"target": "#handleA"}}]})");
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
  EXPECT_EQ(ProbeAt("Right/Rope").target, &left);
  // Overrides change chosen fields only.
  EXPECT_FLOAT_EQ(ProbeAt("Left").speed, 1);
  EXPECT_FLOAT_EQ(ProbeAt("Right").speed, 5);
  EXPECT_EQ(ProbeAt("Right").text, "template");
  EXPECT_EQ(ProbeAt("Right").peer, left.GetComponent<Probe>());
  EXPECT_EQ(scene.Find("Right/Plunger")->LocalPosition(), (Vec3{0, -2, 0}));
  EXPECT_EQ(scene.Find("Right/Plunger")->Tag(), "DragPoint");
  EXPECT_EQ(scene.Find("Left/Plunger")->Tag(), "Untagged");
  EXPECT_FALSE(ProbeAt("Right/Rope").IsEnabled());
  EXPECT_NE(right.GetComponent<Camera>(), nullptr);
  EXPECT_NE(scene.Find("Right/Extra"), nullptr);
  EXPECT_EQ(left.GetComponent<Camera>(), nullptr);
}

struct BadCase {
  const char* name;
  const char* scene;
  const char* pointer;
  const char* expected;  // a part of what was expected
  const char* file = "scenes/bad.json";
};

TEST_F(LoaderTest, BadFilesNameTheFileThePointerAndWhatWasExpected) {
  Write("templates/loop.json", R"({"name": "L", "children": [{"template": "loop2"}]})");
  Write("templates/loop2.json", R"({"name": "L2", "children": [{"template": "loop"}]})");
  Write("templates/broken.json", R"({"name": "B", "components": [{"type": "Probe", "fields": {"count": 1.5}}]})");
  Write("templates/plain.json", R"({"name": "P", "components": [{"type": "Probe"}]})");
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
       "/nodes/0/components/0/fields/actions/0/args/0", "an integer as argument 1 of \"Add\""},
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
      {"no nodes", R"({"node": []})", "/node", "the member \"nodes\""},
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
      {"override with a bad value",
       R"({"nodes": [{"template": "plain", "overrides": [{"type": "Probe", "fields": {"speed": true}}]}]})",
       "/nodes/0/overrides/0/fields/speed", "a number"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = Write("scenes/bad.json", c.scene);
    Runtime local;
    try {
      LoadScene(local.GetScene(), file);
      ADD_FAILURE() << "loaded without an error";
    } catch (const SceneDataError& e) {
      EXPECT_EQ(e.File(), (root / c.file).string());
      EXPECT_EQ(e.Pointer(), c.pointer);
      EXPECT_NE(e.Expected().find(c.expected), std::string::npos) << e.Expected();
      const std::string what = e.what();
      EXPECT_NE(what.find(e.File()), std::string::npos) << what;
      EXPECT_NE(what.find(std::string(c.pointer)), std::string::npos) << what;
      EXPECT_NE(what.find("expected"), std::string::npos) << what;
      EXPECT_FALSE(local.GetScene().IsBuilt());
    }
  }
}

TEST_F(LoaderTest, MissingFileAndBuiltSceneAreRefused) {
  EXPECT_THROW(LoadScene(scene, root / "scenes/none.json"), SceneDataError);
  scene.Build();
  const auto file = Write("scenes/ok.json", R"({"nodes": []})");
  EXPECT_THROW(LoadScene(scene, file), std::logic_error);
}

}  // namespace
}  // namespace engine
