// The headless backend: fixed screen, fixed-step clock, scripted touches, recorded sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/HeadlessRuntime.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Screen.h"

namespace {

// At 50 frames per second a frame lasts 0.02 s, so ten frames reach 0.2 s. RunUntil takes an
// absolute time, not a duration: the remaining 0.8 s needs 40 more frames.
TEST(RuntimeHeadless, FixedStepClockAdvancesOneFramePerRun) {
  HeadlessSettings s;
  s.framesPerSecond = 50;
  HeadlessRuntime rt(s);
  EXPECT_EQ(rt.RunFrames(10), 10u);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 0.2, 1e-9);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
  EXPECT_EQ(rt.backend().framesDrawn(), 10u);
  EXPECT_EQ(rt.RunUntil(1.0), 40u);
  EXPECT_EQ(Time::frameCount(), 50u);
}

// A rate of zero turns the automatic clock off: a frame sees just the time added through Advance,
// and RunUntil returns at once, since running frames would never bring the target closer.
TEST(RuntimeHeadless, ManualClockLeavesTimeToTheCaller) {
  HeadlessSettings s;
  s.framesPerSecond = 0;
  HeadlessRuntime rt(s);
  rt.RunFrame();
  EXPECT_EQ(Time::unscaledDeltaTime(), 0);
  rt.clock().Advance(0.125);
  rt.RunFrame();
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.125f);
  EXPECT_EQ(rt.RunUntil(10), 0u) << "no fixed step to run towards";
}

TEST(RuntimeHeadless, ScreenSizeIsFixed) {
  HeadlessSettings s;
  s.screenWidth = 720;
  s.screenHeight = 1280;
  HeadlessRuntime rt(s);
  EXPECT_EQ(Screen::width(), 720);
  // The size is put back from the settings when a frame runs, so code under test sees the
  // configured screen again after one frame.
  Screen::SetSize(100, 100);  // a stray resize does not survive the next frame
  rt.RunFrame();
  EXPECT_EQ(Screen::height(), 1280);
}

// Events are delivered by time, not by the order they were added. At 60 fps, 0.07 s falls between
// frame 4 (0.0667 s) and frame 5 (0.0833 s), so the move shows in frame 5. Frame 4 has no event
// and reports the finger as stationary.
TEST(RuntimeHeadless, ScriptedTouchesArriveInTheFrameTheirTimeIsReached) {
  HeadlessRuntime rt;  // 60 fps
  struct Recorder : ComponentOf<Recorder> {
    std::vector<std::string> seen;
    void OnFrame() override {
      if (Input::touchCount() == 0) return;
      Touch t = Input::GetTouch(0);
      // The phase's integer value indexes the letters, so the string must keep the order of the
      // enum: 0 gives B, 1 gives M.
      seen.push_back(std::to_string(Time::frameCount()) + ":" + "BMSEC"[static_cast<int>(t.phase)] + "@" +
                     std::to_string(static_cast<int>(t.position.y)));
    }
  };
  Recorder& r = rt.scene().CreateObject("r").AddComponent<Recorder>();
  // Added out of order; 0.05 s is reached in frame 3 (at 3/60 s).
  rt.touches().Up(0.1, 0);
  rt.touches().Down(0.05, 0, {10, 100});
  rt.touches().Move(0.07, 0, {10, 200});
  EXPECT_EQ(rt.touches().pendingCount(), 3u);
  rt.RunFrames(10);
  // The release carries no position of its own and repeats the last one, hence 200 in frame 6.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"3:B@100", "4:S@100", "5:M@200", "6:E@200"}));
  EXPECT_EQ(rt.touches().pendingCount(), 0u);
}

// The touch is due at 0.02 s but arrives when game time is just 1/60 s, so scripted times follow a
// clock that ran on during the pause, not Time::time().
TEST(RuntimeHeadless, TouchesWaitWhilePausedAndTimeStandsStill) {
  HeadlessRuntime rt;
  rt.touches().Down(0.02, 1, {5, 5});
  rt.backend().SetPaused(true);
  rt.RunFrames(5);
  EXPECT_EQ(Time::frameCount(), 0u);
  EXPECT_EQ(Input::touchCount(), 0);
  rt.backend().SetPaused(false);
  rt.RunFrame();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_NEAR(Time::time(), 1.0 / 60, 1e-6);
}

TEST(RuntimeHeadless, QuitEndsTheRun) {
  HeadlessRuntime rt;
  rt.RunFrames(2);
  rt.backend().Quit();
  // The frame in which the quit is noticed still counts as run; the other nine are dropped.
  EXPECT_EQ(rt.RunFrames(10), 1u);
  EXPECT_TRUE(rt.engine().quitRequested());
}

// The recorded volume is the source's volume times the one passed to the call, limited to 1: 0.5 ×
// 0.5 = 0.25, while 0.5 × 4 = 2 becomes 1.
TEST(RuntimeHeadless, SoundPlaysAreRecordedWithVolumeTimeAndFrame) {
  HeadlessRuntime rt;
  auto clip = std::make_shared<AudioClip>();
  clip->name = "chime";
  auto music = std::make_shared<AudioClip>();
  music->name = "pad";
  GameObject& o = rt.scene().CreateObject("o");
  AudioSource& src = o.AddComponent<AudioSource>();
  src.volume = 0.5f;
  rt.RunFrames(3);
  src.PlayOneShot(clip, 0.5f);
  src.PlayOneShot(clip, 4);
  src.SetEnabled(false);
  src.PlayOneShot(clip);  // a disabled player plays nothing
  ASSERT_EQ(rt.audio().plays().size(), 2u);
  EXPECT_EQ(rt.audio().plays()[0].clip, "chime");
  EXPECT_FLOAT_EQ(rt.audio().plays()[0].volume, 0.25f);
  EXPECT_FLOAT_EQ(rt.audio().plays()[1].volume, 1) << "clamped";
  EXPECT_EQ(rt.audio().plays()[0].frame, 3u);
  EXPECT_NEAR(rt.audio().plays()[0].time, 3.0 / 60, 1e-6);

  src.SetEnabled(true);
  src.clip = music;
  src.loop = true;
  src.Play();
  EXPECT_EQ(rt.audio().loopsPlaying(), std::vector<std::string>{"pad"});
  // Disabling the source silences its loop, and enabling it resumes the loop without another Play
  // call; after Stop the loop is gone.
  src.SetEnabled(false);
  EXPECT_TRUE(rt.audio().loopsPlaying().empty());
  src.SetEnabled(true);
  EXPECT_EQ(rt.audio().loopsPlaying(), std::vector<std::string>{"pad"});
  src.Stop();
  EXPECT_TRUE(rt.audio().loopsPlaying().empty());
}

// The runtime installs its recorder as the global audio output, so its destructor has to clear
// that pointer or it would dangle.
TEST(RuntimeHeadless, AudioOutputIsHandedBackAtTheEnd) {
  {
    HeadlessRuntime rt;
    EXPECT_EQ(Audio::output(), &rt.audio());
  }
  EXPECT_EQ(Audio::output(), nullptr);
}

}  // namespace
