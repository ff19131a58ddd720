#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "ui/SwitchToggle.h"

namespace {

SpriteRef Picture(const char* name) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  return s;
}

struct Switch {
  Switch() {
    GameObject& o = Ui::CreateElement("Switch");
    image = &o.AddComponent<Image>();
    image->sprite = authored;
    toggle = &o.AddComponent<Toggle>();
    auto& sw = o.AddComponent<SwitchToggle>();
    sw.On = on;
    sw.Off = off;
  }
  Engine engine;
  SpriteRef authored = Picture("authored");
  SpriteRef on = Picture("on");
  SpriteRef off = Picture("off");
  Image* image = nullptr;
  Toggle* toggle = nullptr;
};

TEST(SwitchToggle, SetsNoPictureAtCreation) {
  Switch s;
  s.engine.Step(1.0 / 60);
  EXPECT_EQ(s.image->sprite, s.authored);
}

TEST(SwitchToggle, SwapsThePictureOnlyOnChanges) {
  Switch s;
  struct Step {
    bool set;
    const SpriteRef* expected;
  };
  const Step steps[] = {{true, &s.authored}, {false, &s.off}, {false, &s.off}, {true, &s.on}, {true, &s.on}};
  for (const Step& step : steps) {
    s.toggle->SetIsOn(step.set);
    EXPECT_EQ(s.image->sprite, *step.expected) << "after setting " << step.set;
  }
}

TEST(SwitchToggle, FollowsTaps) {
  Switch s;
  s.engine.Step(1.0 / 60);
  ASSERT_TRUE(Ui::Click(s.toggle->gameObject()));
  EXPECT_FALSE(s.toggle->isOn());
  EXPECT_EQ(s.image->sprite, s.off);
  ASSERT_TRUE(Ui::Click(s.toggle->gameObject()));
  EXPECT_EQ(s.image->sprite, s.on);
}

TEST(SwitchToggle, AChangeWithoutNotificationKeepsThePicture) {
  Switch s;
  s.toggle->SetIsOnWithoutNotify(false);
  EXPECT_EQ(s.image->sprite, s.authored);
}

}  // namespace
