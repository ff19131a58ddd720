// GetComponent answers "is this component a T" for every way a component class is made: its own
// ComponentOf, a ComponentOf over an abstract base, and a plain subclass of either.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

class Shape : public Component {};          // abstract base, no ComponentOf of its own
struct Disc : ComponentOf<Disc, Shape> {};  // over the base
struct Plain : ComponentOf<Plain> {};       // of its own
struct Glowing : Disc {};                   // a plain subclass: still a Disc
struct Ringed : ComponentOf<Ringed, Shape> {
  int rings = 2;
};  // a sibling of Disc

TEST(GetComponentTest, FindsTheFirstComponentThatIsTheAskedClassHoweverTheClassIsMade) {
  Engine engine;
  GameObject& o = engine.scene().CreateObject("o");
  Ringed& ringed = o.AddComponent<Ringed>();
  Glowing& glowing = o.AddComponent<Glowing>();
  Disc& disc = o.AddComponent<Disc>();

  EXPECT_EQ(o.GetComponent<Shape>(), &ringed) << "the first that is a Shape";
  EXPECT_EQ(o.GetComponent<Disc>(), &glowing) << "a plain subclass of Disc is a Disc";
  EXPECT_EQ(o.GetComponent<Glowing>(), &glowing);
  EXPECT_EQ(o.GetComponent<Ringed>(), &ringed);
  EXPECT_EQ(o.GetComponent<Plain>(), nullptr);
  std::vector<Disc*> discs;
  o.GetComponents(discs);
  EXPECT_EQ(discs, (std::vector<Disc*>{&glowing, &disc}));

  o.RemoveComponent(glowing);
  EXPECT_EQ(o.GetComponent<Disc>(), &disc) << "a removed component is not found";
  EXPECT_EQ(o.GetComponent<Glowing>(), nullptr);
}

}  // namespace
