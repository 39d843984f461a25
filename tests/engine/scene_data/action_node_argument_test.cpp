/*
 * Exercises action lists whose operations take a scene node as argument. A test component
 * registers one operation name twice, with and without a node, and records the calls it receives.
 * The tests bind those forms either by loading JSON or by calling an ActionList in code, then
 * invoke the list and read the records. Registration has to come first, because binding looks the
 * component up in the global registry.
 */
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/action_list.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"

namespace engine {
namespace {

// An operation in two forms under one name: without an argument, and with a scene node.
struct Closer : Component {
  ActionList onHit;
  int plain = 0;
  // Null arguments are recorded too, so the size counts calls of the node form and the order is
  // the order of invocation.
  std::vector<Node*> closed;
  void Close() { ++plain; }
  void Close(Node* node) {
    closed.push_back(node);
    if (node) node->SetActive(false);
  }
};

void RegisterCloser() {
  ComponentRegistry& r = ComponentRegistry::Global();
  RegisterEngineComponents(r);
  // The casts pick one overload each; a bare &Closer::Close would be ambiguous.
  r.Register<Closer>("Closer")
      .Field("onHit", &Closer::onHit)
      .Operation("Close", static_cast<void (Closer::*)()>(&Closer::Close))
      .Operation("Close", static_cast<void (Closer::*)(Node*)>(&Closer::Close));
}

Closer& CloserAt(Scene& s, const char* path) {
  Node* n = s.Find(path);
  EXPECT_NE(n, nullptr) << path;
  return *n->GetComponent<Closer>();
}

TEST(ActionNodeArgument, BindsTheFormThatFitsTheArgumentsAndResolvesTheNode) {
  RegisterCloser();
  Runtime rt;
  // One action has no arguments and so binds the plain form; the other three pass a path, an id
  // and null to the node form. Caller comes before the nodes it names, so references must resolve
  // after the whole file is read.
  LoadScene(rt.GetScene(), nlohmann::json::parse(R"({"nodes": [
    {"name": "Caller", "components": [{"type": "Closer", "fields": {"onHit": [
        {"target": "#wall", "operation": "Close"},
        {"target": "#wall", "operation": "Close", "args": ["/Door/Leaf"]},
        {"target": "#wall", "operation": "Close", "args": ["#lamp"]},
        {"target": "#wall", "operation": "Close", "args": [null]}]}}]},
    {"name": "Wall", "id": "wall", "components": [{"type": "Closer"}]},
    {"name": "Door", "children": [{"name": "Leaf"}]},
    {"name": "Lamp", "id": "lamp"}
  ]})"),
            "closer.json");
  Scene& s = rt.GetScene();
  CloserAt(s, "Caller").onHit.Invoke();
  const Closer& wall = CloserAt(s, "Wall");
  EXPECT_EQ(wall.plain, 1);
  ASSERT_EQ(wall.closed.size(), 3u);
  EXPECT_EQ(wall.closed[0], s.Find("Door/Leaf"));
  EXPECT_EQ(wall.closed[1], s.Find("Lamp"));
  EXPECT_EQ(wall.closed[2], nullptr);
  EXPECT_FALSE(s.Find("Door/Leaf")->IsActiveSelf());
  EXPECT_FALSE(s.Find("Lamp")->IsActiveSelf());
}

TEST(ActionNodeArgument, BadNodeArgumentsFailWhenTheFileIsRead) {
  RegisterCloser();
  struct Case {
    const char* args;
    const char* pointerEnd;
    const char* expected;
  };
  // A number is refused at the argument, an unknown id at its action, and two arguments at the
  // list, since neither form takes two.
  const Case cases[] = {
      {"[3]", "/args/0", "a node reference"},
      {"[\"#nobody\"]", "/onHit/0", "no node has the id \"nobody\""},
      {"[\"#wall\", \"#wall\"]", "/args", "arguments for \"Close\""},
  };
  for (const Case& c : cases) {
    Runtime rt;
    const std::string doc = std::string(R"({"nodes": [
      {"name": "Caller", "components": [{"type": "Closer", "fields": {"onHit": [
          {"target": "#wall", "operation": "Close", "args": )") +
                            c.args + R"(}]}}]},
      {"name": "Wall", "id": "wall", "components": [{"type": "Closer"}]}]})";
    try {
      LoadScene(rt.GetScene(), nlohmann::json::parse(doc), "bad.json");
      ADD_FAILURE() << c.args << " loaded";
    } catch (const SceneDataError& e) {
      const std::string& pointer = e.Pointer();
      // Compares only the tail: for "/args/0" that is the last seven characters of the pointer.
      EXPECT_EQ(pointer.substr(pointer.size() - std::string(c.pointerEnd).size()), c.pointerEnd) << c.args;
      EXPECT_NE(e.Expected().find(c.expected), std::string::npos) << c.args << ": " << e.Expected();
    }
  }
}

TEST(ActionNodeArgument, CodeBindsNodeFormsWithAddWithNode) {
  RegisterCloser();
  Runtime rt;
  Node& caller = rt.GetScene().CreateNode("Caller");
  Closer& closer = caller.AddComponent<Closer>();
  Node& lamp = rt.GetScene().CreateNode("Lamp");
  ActionList list;
  // The node is passed as a pointer, apart from the JSON arguments that Add takes.
  list.AddWithNode(closer, "Close", &lamp);
  list.Add(closer, "Close");
  list.Invoke();
  EXPECT_EQ(closer.plain, 1);
  ASSERT_EQ(closer.closed.size(), 1u);
  EXPECT_EQ(closer.closed[0], &lamp);
  // A node form cannot take a JSON argument, and a plain form takes no node.
  EXPECT_THROW(list.Add(closer, "Close", {"#lamp"}), std::invalid_argument);
  EXPECT_THROW(list.AddWithNode(closer, "Missing", &lamp), std::invalid_argument);
}

}  // namespace
}  // namespace engine
