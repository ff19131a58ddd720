#include <gtest/gtest.h>

#include "engine/sdl/DesktopRunner.h"
#include "engine/sdl/FrameStats.h"
#include "engine/sdl/SampleScene.h"
#include "engine/sdl/SdlTestSupport.h"

TEST(FrameStatsTest, SummarisesIntervalsAndCountsTheSlowOnes) {
  FrameStats stats;
  // Intervals in ms with their work; 18 and 40 are over 17.5, 17.5 itself is not.
  const double frames[][2] = {{16.7, 3}, {10, 2}, {17.5, 4}, {18, 5}, {40, 30}};
  for (const auto& f : frames) stats.Add(f[0], f[1]);
  const FrameStats::Summary s = stats.Summarize();
  EXPECT_EQ(stats.count(), 5u);
  EXPECT_DOUBLE_EQ(s.medianMs, 17.5);
  EXPECT_DOUBLE_EQ(s.p99Ms, 40);
  EXPECT_DOUBLE_EQ(s.maxMs, 40);
  EXPECT_EQ(s.slowFrames, 2u);
  EXPECT_DOUBLE_EQ(s.workMedianMs, 4);
  EXPECT_NE(stats.Report().find("5 frames, median 17.5 ms, p99 40.0 ms, max 40.0 ms, 2 over 17.5 ms"),
            std::string::npos)
      << stats.Report();
}

TEST(FrameStatsTest, NoFramesGiveZerosNotAFault) {
  FrameStats stats;
  const FrameStats::Summary s = stats.Summarize();
  EXPECT_EQ(s.maxMs, 0);
  EXPECT_EQ(s.slowFrames, 0u);
  EXPECT_NE(stats.Report().find("0 frames"), std::string::npos);
  EXPECT_EQ(stats.Report().find("first frame"), std::string::npos) << "not known, not printed";
}

TEST(FrameStatsTest, TheDesktopAsksForThemWithAFlag) {
  const char* args[] = {"flarewisp", "--frame-stats", "--frames", "3"};
  DesktopOptions o;
  std::string error;
  ASSERT_TRUE(ParseDesktopOptions(4, const_cast<char**>(args), o, error)) << error;
  EXPECT_TRUE(o.frameStats);
  EXPECT_FALSE(DesktopOptions{}.frameStats);
}

TEST(FrameStatsTest, AWindowedRunPrintsOneLineForItsFramesAtExit) {
  DesktopOptions o = ShortHeadlessRun();
  o.frameStats = true;
  testing::internal::CaptureStdout();
  const int code = RunDesktop(o, BuildSampleScene);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0);
  EXPECT_NE(out.find("frame times: 5 frames, median "), std::string::npos) << out;
  EXPECT_NE(out.find(" over 17.5 ms"), std::string::npos) << out;
  EXPECT_NE(out.find("first frame "), std::string::npos) << out;
}
