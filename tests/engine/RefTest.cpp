// References between components: what a deep copy does with them, and what happens when one is
// read against the rules (stale, never remapped, empty).
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

struct Target : ComponentOf<Target> {
  int value = 0;
};

/// A class with a virtual function of its own, so that what follows it in a class is not at
/// the start of the object.
struct Mixin {
  virtual ~Mixin() = default;
  virtual int Kind() const { return 1; }
  double padding = 0;
};

/// A target whose component part is not its first base: its address as a Tapped differs from
/// its address as a Component.
struct Tapped : Mixin, ComponentOf<Tapped> {
  int taps = 0;
};

/// A reference held in a base class.
struct Holder : Component {
  Ref<Tapped> held;
  static constexpr auto Fields() { return FieldTable<Holder>(FieldOf("held", &Holder::held)); }
};

/// The holder reached through a base that is not the first one.
struct Behind : Mixin, ComponentOf<Behind, Holder> {
  Ref<Target> own;
  static constexpr auto Fields() { return FieldTable<Behind>(FieldOf("own", &Behind::own)); }
};

/// A hand-written copy constructor that sets the reference in its body.
struct BodyCopied : ComponentOf<BodyCopied> {
  BodyCopied() = default;
  BodyCopied(const BodyCopied& o) : ComponentOf(o), scale(o.scale) { target = o.target.get(); }
  float scale = 1;
  Ref<Target> target;
  static constexpr auto Fields() { return FieldTable<BodyCopied>(FieldOf("target", &BodyCopied::target)); }
};

/// A reference its class forgot to list.
struct Unlisted : ComponentOf<Unlisted> {
  Ref<Target> target;
};

class RefTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& root = scene.CreateObject("root");
  GameObject& child = scene.CreateObject("child", &root);
  GameObject& outsider = scene.CreateObject("outsider");
  Target& childTarget = child.AddComponent<Target>();
  Tapped& childTapped = child.AddComponent<Tapped>();
  Target& outsideTarget = outsider.AddComponent<Target>();
};

TEST_F(RefTest, ACopyRemapsReferencesThroughBasesThatAreNotFirstAndSetInCopyConstructorBodies) {
  ASSERT_NE(static_cast<void*>(&childTapped), static_cast<void*>(static_cast<Component*>(&childTapped)))
      << "the fixture needs a target whose component part is not at its start";
  Behind& behind = root.AddComponent<Behind>();
  behind.held = &childTapped;
  behind.own = &childTarget;
  BodyCopied& body = root.AddComponent<BodyCopied>();
  body.target = &childTarget;
  body.scale = 3;
  BodyCopied& pointingOut = root.AddComponent<BodyCopied>();
  pointingOut.target = &outsideTarget;

  GameObject& copy = root.Clone();
  GameObject& copyChild = *copy.children()[0];
  auto* copyBehind = copy.GetComponent<Behind>();
  ASSERT_NE(copyBehind, nullptr);
  EXPECT_EQ(copyBehind->held.get(), copyChild.GetComponent<Tapped>());
  EXPECT_EQ(copyBehind->own.get(), copyChild.GetComponent<Target>());
  copyBehind->held->taps = 5;
  EXPECT_EQ(childTapped.taps, 0) << "the copy's reference does not reach the original";

  std::vector<BodyCopied*> bodies;
  copy.GetComponents(bodies);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]->target.get(), copyChild.GetComponent<Target>());
  EXPECT_EQ(bodies[0]->scale, 3);
  EXPECT_EQ(bodies[1]->target.get(), &outsideTarget) << "a target outside the copy is kept";
  EXPECT_EQ(behind.held.get(), &childTapped) << "the original keeps its own references";
}

TEST_F(RefTest, AHandleToARemovedComponentFailsLoudlyEvenWhenItsSlotIsReused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Ref<Target> ref = &outsideTarget;
  EXPECT_EQ(ref.get(), &outsideTarget);
  outsider.RemoveComponent(outsideTarget);
  scene.CollectRemoved();
  EXPECT_DEATH(ref.get(), "no longer exists");
  EXPECT_DEATH((void)static_cast<bool>(ref), "no longer exists");
  Target& again = outsider.AddComponent<Target>();
  Ref<Target> fresh = &again;
  EXPECT_EQ(fresh.get(), &again);
  EXPECT_DEATH(ref->value = 1, "no longer exists");
}

TEST_F(RefTest, AReferenceNotInItsClasssFieldTableFailsLoudlyInTheCopy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Unlisted& unlisted = root.AddComponent<Unlisted>();
  unlisted.target = &childTarget;
  GameObject& copy = root.Clone();
  Unlisted* copied = copy.GetComponent<Unlisted>();
  ASSERT_NE(copied, nullptr);
  EXPECT_DEATH(copied->target.get(), "not remapped");
  EXPECT_EQ(unlisted.target.get(), &childTarget);
}

TEST_F(RefTest, AnEmptyHandleReadsAsNullAndFailsLoudlyThroughTheArrow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Ref<Target> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.get(), nullptr);
  EXPECT_DEATH(empty->value = 1, "empty reference");
  Target loose;
  EXPECT_DEATH(empty = &loose, "not attached");
}

}  // namespace
