// SDL mouse and finger events become touches in drawable pixels from the bottom-left.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/sdl/TouchTranslator.h"
#include "platform/Input.h"

namespace {
// Positions are window coordinates from the top-left. The defaults make a left click of a real
// mouse.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}
// The event's button mask stays zero, so a drag is recognised only from the press handled before
// it.
SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
// Here x and y are fractions of the window, 0 to 1 from the top-left, not pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Feeds made-up SDL events to the translator and reads the resulting touches from Input. Input is
// shared by all tests, so it is reset both before and after each one. Handled events show up in
// Input only after Frame, which also moves every touch on to its next phase.
class TouchTranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    // A high-DPI window: 100×200 in window coordinates, 200×400 drawable pixels.
    touches.SetWindowSize(100, 200, 200, 400);
  }
  void TearDown() override { Input::Reset(); }
  void Frame() { Input::BeginFrame(); }
  /// The touches land in the running engine's queue.
  Engine engine;
  TouchTranslator touches;
};

TEST_F(TouchTranslatorTest, LeftMouseButtonIsFingerZeroWithYFlippedAndScaled) {
  // Window (10, 20) doubles to (20, 40) in drawable pixels; counted from the bottom of 400 that is
  // y 360.
  EXPECT_TRUE(touches.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20)));
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 0);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_FLOAT_EQ(t.position.x, 20);
  EXPECT_FLOAT_EQ(t.position.y, 400 - 40);

  touches.Handle(MouseMotion(30, 50));
  Frame();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(t.position.x, 60);
  EXPECT_FLOAT_EQ(t.position.y, 300);

  // A frame without events turns Moved into Stationary; the touch itself stays.
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  touches.Handle(MouseButton(SDL_MOUSEBUTTONUP, 30, 50));
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // Ended is visible for one frame, then the touch is gone.
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(TouchTranslatorTest, OtherButtonsHoveringAndSyntheticMouseEventsAreIgnored) {
  struct Case {
    const char* what;
    SDL_Event event;
  } cases[] = {
      {"right button", MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)},
      {"mouse made from a touch", MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
      {"hovering without a button", MouseMotion(5, 5)},
  };
  // The cases share one translator, so a refused event that left something behind would show up in
  // the next case.
  for (const Case& c : cases) {
    EXPECT_FALSE(touches.Handle(c.event)) << c.what;
    Frame();
    EXPECT_EQ(Input::touchCount(), 0) << c.what;
  }
  // A real press is held here, so a motion that got through would have a finger to drag, from x 20
  // to 80.
  touches.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
  EXPECT_FALSE(touches.Handle(MouseMotion(40, 40, SDL_TOUCH_MOUSEID)));
  Frame();
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 20) << "synthetic motion does not move finger 0";
}

TEST_F(TouchTranslatorTest, FingersUseFractionsOfTheWindow) {
  // A quarter of 200 is 50; a quarter of 400 is 100 from the top, so 300 from the bottom. The
  // later fraction 1.0 is the bottom edge, y 0.
  touches.Handle(Finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_FLOAT_EQ(t.position.x, 50);
  EXPECT_FLOAT_EQ(t.position.y, 300);
  touches.Handle(Finger(SDL_FINGERMOTION, 77, 0.5f, 1.0f));
  Frame();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(t.position.x, 100);
  EXPECT_FLOAT_EQ(t.position.y, 0);
}

TEST_F(TouchTranslatorTest, FirstFingerStaysFirstAndNumbersAreReused) {
  // SDL's ids are arbitrary large numbers; the game sees small ones handed out from 0.
  touches.Handle(Finger(SDL_FINGERDOWN, 1001, 0.1f, 0.1f));
  touches.Handle(Finger(SDL_FINGERDOWN, 1002, 0.2f, 0.2f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

  touches.Handle(Finger(SDL_FINGERUP, 1002, 0.2f, 0.2f));
  // The first frame shows the lift as Ended, the second drops the touch from the list.
  Frame();
  Frame();
  touches.Handle(Finger(SDL_FINGERDOWN, 1003, 0.3f, 0.3f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0) << "the first finger is still first";
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 20);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1) << "the smallest free number again";

  // The first finger lifts; the second becomes the first touch.
  touches.Handle(Finger(SDL_FINGERUP, 1001, 0.1f, 0.1f));
  Frame();
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  // Index and finger number are different things: the remaining finger moves up to index 0 but
  // keeps number 1 for as long as it is down.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
}

TEST_F(TouchTranslatorTest, MouseWaitsWhileAFingerHoldsNumberZero) {
  touches.Handle(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  // Had the mouse taken number 0, x would be 2 instead of the finger's 0.5 * 200 = 100.
  touches.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1));
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 100) << "finger 0 is the finger, not the mouse";
}

TEST_F(TouchTranslatorTest, CancelAllCancelsEveryFingerAndTheMouse) {
  touches.Handle(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  touches.Handle(Finger(SDL_FINGERDOWN, 6, 0.6f, 0.5f));
  Frame();
  touches.CancelAll();
  // The translator forgets its fingers at once, while the game learns of it through Canceled in
  // the next frame.
  EXPECT_EQ(touches.fingersDown(), 0);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  // Late events of cancelled fingers change nothing.
  touches.Handle(Finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}
TEST_F(TouchTranslatorTest, BarsBesideTheGameTakeNoTouchesAndSlidingOffKeepsTheEdge) {
  // A 300×200 window (600×400 drawable) showing a 90×160 game in a 225×400 area, 187 px bars.
  touches.SetWindowSize(300, 200, 600, 400);
  touches.SetGameArea(Letterbox::Fit(90, 160, 600, 400));
  // Window x 20 is drawable 40, left of the area's edge at 187. Handle still returns true: the
  // event is the translator's even when no touch comes of it.
  EXPECT_TRUE(touches.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 20, 100)));  // on the left bar
  Frame();
  EXPECT_EQ(Input::touchCount(), 0) << "ignored";
  touches.Handle(MouseButton(SDL_MOUSEBUTTONUP, 20, 100));
  touches.Handle(Finger(SDL_FINGERDOWN, 7, 0.95f, 0.5f));  // a finger on the right bar
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);

  // Drawable (300, 200) less the 187 px bar is 113 across; at a scale of 2.5 that makes about 45
  // and 80 in game pixels. The bar is not exactly 187 wide, hence the wider tolerance for x.
  touches.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 150, 100));  // the window's centre
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_NEAR(Input::GetTouch(0).position.x, 45, 0.3f);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 80, 0.01f);
  // A touch that began inside survives leaving the area and is held at its border: x 0 and the top
  // row, 160.
  touches.Handle(MouseMotion(10, 0));  // off to the top-left, over the bar
  Frame();
  EXPECT_NEAR(Input::GetTouch(0).position.x, 0, 0.01f);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 160, 0.01f);
  touches.Handle(MouseButton(SDL_MOUSEBUTTONUP, 10, 0));
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}
}  // namespace
