// The touch model: Began for one frame, then Moved or Stationary, then Ended for one frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/Input.h"

namespace {

/// One raw event: 'd' down, 'm' move, 'u' up, 'c' cancel.
struct Raw {
  char kind;
  int finger;
  Vector2 position{};
};

/// Touches of one frame as "finger:phase@x" ("B", "M", "S", "E", "C").
std::string Describe() {
  std::string s;
  for (int i = 0; i < Input::touchCount(); ++i) {
    Touch t = Input::GetTouch(i);
    const char* phase = "BMSEC" + static_cast<int>(t.phase);
    if (!s.empty()) s += " ";
    s += std::to_string(t.fingerId) + ":" + std::string(1, *phase) + "@" +
         std::to_string(static_cast<int>(t.position.x));
  }
  return s;
}

struct TouchCase {
  const char* name;
  std::vector<std::vector<Raw>> frames;  // raw events fed before each frame
  std::vector<std::string> expected;     // touches seen in each frame
};

class InputTouch : public ::testing::TestWithParam<TouchCase> {};

TEST_P(InputTouch, PhasesFollowTheModel) {
  const TouchCase& c = GetParam();
  Engine engine;
  std::vector<std::string> seen;
  for (auto& frame : c.frames) {
    for (const Raw& r : frame) {
      switch (r.kind) {
        case 'd': Input::FeedDown(r.finger, r.position); break;
        case 'm': Input::FeedMove(r.finger, r.position); break;
        case 'u': Input::FeedUp(r.finger); break;
        case 'c': Input::FeedCancel(r.finger); break;
      }
    }
    engine.Step(0.02);
    seen.push_back(Describe());
  }
  EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputTouch,
    ::testing::Values(
        TouchCase{"PressHoldRelease",
                  {{{'d', 0, {10, 0}}}, {}, {{'m', 0, {20, 0}}}, {}, {{'u', 0}}, {}},
                  {"0:B@10", "0:S@10", "0:M@20", "0:S@20", "0:E@20", ""}},
        TouchCase{"PressAndReleaseInOneFrame", {{{'d', 0, {5, 0}}, {'u', 0}}, {}, {}}, {"0:B@5", "0:E@5", ""}},
        TouchCase{"MoveInTheFrameOfThePressStaysBegan", {{{'d', 0, {5, 0}}, {'m', 0, {8, 0}}}, {}}, {"0:B@8", "0:S@8"}},
        TouchCase{"MoveToTheSamePlaceIsStationary", {{{'d', 0, {5, 0}}}, {{'m', 0, {5, 0}}}}, {"0:B@5", "0:S@5"}},
        TouchCase{"MoveThenReleaseInOneFrameEndsAtTheNewPlace",
                  {{{'d', 0, {5, 0}}}, {{'m', 0, {9, 0}}, {'u', 0}}, {}},
                  {"0:B@5", "0:E@9", ""}},
        TouchCase{"Cancel", {{{'d', 3, {1, 0}}}, {{'c', 3}}, {}}, {"3:B@1", "3:C@1", ""}},
        TouchCase{"CancelInTheFrameOfThePress", {{{'d', 3, {1, 0}}, {'c', 3}}, {}, {}}, {"3:B@1", "3:C@1", ""}},
        TouchCase{"FirstFingerStaysFirst",
                  {{{'d', 7, {1, 0}}}, {{'d', 2, {2, 0}}}, {{'u', 2}}, {{'d', 4, {4, 0}}}, {}},
                  {"7:B@1", "7:S@1 2:B@2", "7:S@1 2:E@2", "7:S@1 4:B@4", "7:S@1 4:S@4"}},
        TouchCase{"SecondFingerBecomesFirstWhenTheFirstLifts",
                  {{{'d', 1, {1, 0}}, {'d', 2, {2, 0}}}, {{'u', 1}}, {}},
                  {"1:B@1 2:B@2", "1:E@1 2:S@2", "2:S@2"}},
        TouchCase{"StrayEventsForUnknownFingersAreIgnored",
                  {{{'m', 9, {1, 0}}, {'u', 9}}, {{'d', 9, {3, 0}}, {'d', 9, {4, 0}}}},
                  {"", "9:B@3"}},
        // The mouse is always finger 0: a second click must not be lost behind the first.
        TouchCase{"SameFingerPressesAgainWhileTheLastTouchEnds",
                  {{{'d', 0, {1, 0}}, {'u', 0}}, {{'d', 0, {2, 0}}}, {}},
                  {"0:B@1", "0:E@1", "0:B@2"}},
        TouchCase{"TwoTapsInOneFrame",
                  {{{'d', 0, {1, 0}}, {'u', 0}, {'d', 0, {2, 0}}, {'u', 0}}, {}, {}, {}, {}},
                  {"0:B@1", "0:E@1", "0:B@2", "0:E@2", ""}},
        TouchCase{"PressAgainAfterAHeldTouchEnds",
                  {{{'d', 0, {1, 0}}}, {{'u', 0}, {'d', 0, {2, 0}}, {'m', 0, {3, 0}}}, {}, {}},
                  {"0:B@1", "0:E@1", "0:B@3", "0:S@3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputTouchState, ANewEngineStartsWithNoTouches) {
  {
    Engine first;
    Input::FeedDown(0, {1, 1});
    first.Step(0.02);
    Input::FeedDown(1, {1, 1});
    EXPECT_EQ(Input::touchCount(), 1);
  }
  Engine second;
  second.Step(0.02);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0) << "out of range gives a default touch";
}

}  // namespace
