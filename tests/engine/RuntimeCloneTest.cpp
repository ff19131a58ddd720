// Deep copies: components and children copied, references inside the copy remapped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Event.h"
#include "engine/Engine.h"
#include "engine/VisibilitySystem.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"

namespace {

std::vector<std::string> g_cloneLog;

// Logs its callbacks under the object's name. A copy has the same name as its original, so the
// entries of the two cannot be told apart and tests must clear the log or count.
struct Part : ComponentOf<Part> {
  int value = 0;
  void OnCreated() override { g_cloneLog.push_back(gameObject().name() + ".Created"); }
  void OnEnabled() override { g_cloneLog.push_back(gameObject().name() + ".Enabled"); }
  void OnFirstFrame() override { g_cloneLog.push_back(gameObject().name() + ".FirstFrame"); }
};

/// Holds references of every kind a template may hold, with no copy code of its own.
struct Wiring : ComponentOf<Wiring> {
  Ref<GameObject> childObject;
  Ref<Part> childPart;
  Ref<Transform> childTransform;
  // Refers to its own component, so in a copy it must point at the copy.
  Ref<Wiring> self;
  Ref<GameObject> outside;
  Ref<Part> outsidePart;
  std::vector<Ref<Part>> parts;
  // Lists the references that a copy has to remap. A Ref member added to this class but left out
  // here would not be remapped.
  static constexpr auto Fields() {
    return FieldTable<Wiring>(FieldOf("childObject", &Wiring::childObject), FieldOf("childPart", &Wiring::childPart),
                              FieldOf("childTransform", &Wiring::childTransform), FieldOf("self", &Wiring::self),
                              FieldOf("outside", &Wiring::outside), FieldOf("outsidePart", &Wiring::outsidePart),
                              FieldOf("parts", &Wiring::parts));
  }
};

class RuntimeClone : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cloneLog.clear();
    root.transform().SetLocalPosition({1, 2, 0});
    root.transform().SetLocalRotation(30);
    root.SetLayer(5);
    child.transform().SetLocalPosition({0, 1, 0});
    hiddenChild.SetActive(false);
    rootPart.value = 7;
    childPart.value = 9;
    wiring.childObject = &child;
    wiring.childPart = &childPart;
    wiring.childTransform = &child.transform();
    wiring.self = &wiring;
    wiring.outside = &outsider;
    wiring.outsidePart = &outsiderPart;
    // The cast gives all three entries the type Part*, which the braced list needs to deduce its
    // element type. The null entry checks that an empty slot survives the copy.
    for (Part* p : {&childPart, &outsiderPart, static_cast<Part*>(nullptr)}) wiring.parts.emplace_back(p);
    // Drops whatever the setup logged, so each test sees only the callbacks it causes itself.
    g_cloneLog.clear();
  }
  // Built before the members below, which refer into it. Their order matters too: child is created
  // before hiddenChild, and the tests rely on that when they index children().
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& root = scene.CreateObject("root");
  GameObject& child = scene.CreateObject("child", &root);
  GameObject& hiddenChild = scene.CreateObject("hidden", &root);
  GameObject& outsider = scene.CreateObject("outsider");
  Part& rootPart = root.AddComponent<Part>();
  Wiring& wiring = root.AddComponent<Wiring>();
  Part& childPart = child.AddComponent<Part>();
  Part& hiddenPart = hiddenChild.AddComponent<Part>();
  Part& outsiderPart = outsider.AddComponent<Part>();
};

TEST_F(RuntimeClone, CopiesComponentsChildrenAndConfiguration) {
  GameObject& copy = root.Clone();
  EXPECT_NE(&copy, &root);
  EXPECT_EQ(copy.name(), "root");
  EXPECT_EQ(copy.layer(), 5);
  // Cloning without an argument gives a copy at the top level.
  EXPECT_EQ(copy.parent(), nullptr);
  ASSERT_EQ(copy.children().size(), 2u);
  GameObject& copyChild = *copy.children()[0];
  GameObject& copyHidden = *copy.children()[1];
  EXPECT_EQ(copyChild.name(), "child");
  EXPECT_NE(&copyChild, &child);
  EXPECT_FALSE(copyHidden.activeSelf()) << "own flags are copied";
  ASSERT_NE(copy.GetComponent<Part>(), nullptr);
  EXPECT_NE(copy.GetComponent<Part>(), &rootPart);
  EXPECT_EQ(copy.GetComponent<Part>()->value, 7);
  EXPECT_EQ(copyChild.GetComponent<Part>()->value, 9);
  // The copied component must name the copy as its owner and not keep the original's.
  EXPECT_EQ(&copy.GetComponent<Part>()->gameObject(), &copy);
  EXPECT_EQ(root.children().size(), 2u) << "the original is untouched";
  EXPECT_NEAR(copyChild.transform().position().x, child.transform().position().x, 1e-5f);
  EXPECT_NEAR(copyChild.transform().position().y, child.transform().position().y, 1e-5f);
}

TEST_F(RuntimeClone, ReferencesInsideTheCopyPointIntoItAndOutsideOnesStay) {
  GameObject& copy = root.Clone();
  Wiring* w = copy.GetComponent<Wiring>();
  ASSERT_NE(w, nullptr);
  GameObject& copyChild = *copy.children()[0];
  EXPECT_EQ(w->childObject, &copyChild);
  EXPECT_EQ(w->childPart, copyChild.GetComponent<Part>());
  EXPECT_EQ(w->childTransform, &copyChild.transform());
  EXPECT_EQ(w->self, w);
  // The outsider is not below root, so it has no counterpart in the copy and the reference keeps
  // its target.
  EXPECT_EQ(w->outside, &outsider);
  EXPECT_EQ(w->outsidePart, &outsiderPart);
  ASSERT_EQ(w->parts.size(), 3u);
  EXPECT_EQ(w->parts[0], copyChild.GetComponent<Part>()) << "slots in a list are remapped too";
  EXPECT_EQ(w->parts[1], &outsiderPart);
  EXPECT_EQ(w->parts[2], nullptr);
  EXPECT_EQ(wiring.childObject, &child) << "the original keeps its own references";
  EXPECT_EQ(wiring.parts[0], &childPart);
}

/// A component with an event of its own and no copy code.
struct Signal : ComponentOf<Signal> {
  Event<> fired;
};

TEST_F(RuntimeClone, ACopiedComponentsEventsHaveNoSubscribers) {
  Signal& signal = child.AddComponent<Signal>();
  int calls = 0;
  signal.fired.Subscribe([&] { ++calls; });
  GameObject& copy = root.Clone();
  Signal* copied = copy.children()[0]->GetComponent<Signal>();
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->fired.HasSubscribers());
  // Raises the copy's event first: a subscriber carried over would already have changed the count,
  // which only the original's Raise may do.
  copied->fired.Raise();
  EXPECT_EQ(calls, 0) << "the original's listener is not wired to the copy";
  signal.fired.Raise();
  EXPECT_EQ(calls, 1);
}

TEST_F(RuntimeClone, CopiesAreCreatedAtOnceAndEnabledWhereActive) {
  root.Clone();
  // Each object is created and then enabled before its child's turn. The hidden child is created
  // but not enabled, as its own flag is off. Wiring logs nothing.
  EXPECT_EQ(g_cloneLog, (std::vector<std::string>{"root.Created", "root.Enabled", "child.Created", "child.Enabled",
                                                  "hidden.Created"}));
  g_cloneLog.clear();
  engine.Step(0.02);
  // The originals had their first frame too, as they were made at run time.
  EXPECT_EQ(std::count(g_cloneLog.begin(), g_cloneLog.end(), "root.FirstFrame"), 2);
  // Neither the hidden original nor its copy is active, so neither gets a first frame.
  EXPECT_EQ(std::count(g_cloneLog.begin(), g_cloneLog.end(), "hidden.FirstFrame"), 0);
}

TEST_F(RuntimeClone, CopyUnderAParentKeepsWorldPlacementAndFollowsItsActiveState) {
  GameObject& holder = scene.CreateObject("holder");
  holder.transform().SetLocalPosition({-4, 3, 0});
  // The holder is moved and turned so that keeping the world placement forces new local values: to
  // stay at 30 degrees under a parent at -90, the copy needs a local rotation of 120.
  holder.transform().SetLocalRotation(-90);
  holder.SetActive(false);
  g_cloneLog.clear();
  GameObject& copy = root.Clone(&holder);
  EXPECT_EQ(copy.parent(), &holder);
  EXPECT_NEAR(copy.transform().position().x, 1, 1e-5f);
  EXPECT_NEAR(copy.transform().position().y, 2, 1e-5f);
  EXPECT_NEAR(copy.transform().rotation(), 30, 1e-4f);
  EXPECT_FALSE(copy.activeInHierarchy());
  // All three parts are created although the holder is inactive; enabling waits until the copy is
  // active in the hierarchy.
  EXPECT_EQ(g_cloneLog, (std::vector<std::string>{"root.Created", "child.Created", "hidden.Created"}));
  g_cloneLog.clear();
  holder.SetActive(true);
  // The hidden child stays out because its own flag is still off.
  EXPECT_EQ(g_cloneLog, (std::vector<std::string>{"root.Enabled", "child.Enabled"}));
}

TEST_F(RuntimeClone, CopyOfACopyAndCopiesWhileLoading) {
  GameObject& first = root.Clone();
  GameObject& second = first.Clone();
  // Remapping has to work from the first copy's references, which already differ from the root's.
  EXPECT_EQ(second.GetComponent<Wiring>()->childObject, second.children()[0]);
  g_cloneLog.clear();
  // Until FinishLoading, new components get no callbacks. Clone still returns a complete object
  // whose references can be read afterwards.
  scene.BeginLoading();
  GameObject& third = root.Clone();
  EXPECT_TRUE(g_cloneLog.empty()) << "creation waits for the end of loading";
  scene.FinishLoading();
  EXPECT_EQ(g_cloneLog.front(), "root.Created");
  EXPECT_EQ(third.GetComponent<Wiring>()->self, third.GetComponent<Wiring>());
}

TEST_F(RuntimeClone, CopiedDrawingsAreTrackedForVisibility) {
  SpriteRenderer& sr = root.AddComponent<SpriteRenderer>();
  sr.sortingOrder = 3;
  // Taken after the original's renderer was added, so the difference counts only the copy's.
  std::size_t before = engine.visibility().renderers().size();
  GameObject& copy = root.Clone();
  // No frame runs between the clone and this check, so the copy has to be registered during Clone.
  EXPECT_EQ(engine.visibility().renderers().size(), before + 1);
  EXPECT_EQ(copy.GetComponent<SpriteRenderer>()->sortingOrder, 3);
}

}  // namespace
