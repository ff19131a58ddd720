// The same build, seed, script and options give the same trace byte for byte; the seed and
// the preferences folder are what carry from one run to the next.
#ifdef FLAREWISP_SIM_BINARY
#include <gtest/gtest.h>

#include "sim/SimProcess.h"

namespace {

const char* kScript = R"({"events":[
  {"t":0.3,"type":"tap","target":"settings"},
  {"t":0.8,"type":"tap","target":"music"},
  {"t":1.1,"type":"tap","target":"close"},
  {"t":1.6,"type":"down","x":540,"y":1300},{"t":1.65,"type":"move","x":500,"y":900},
  {"t":1.7,"type":"move","x":480,"y":500},{"t":1.8,"type":"up"},
  {"t":2.6,"type":"down","x":540,"y":1300},{"t":2.65,"type":"move","x":600,"y":700},{"t":2.75,"type":"up"}
]})";

/// Runs the simulator into a trace file of `dir` and returns the trace's bytes.
std::string Trace(const SimFolder& dir, const std::string& name, std::vector<std::string> args) {
  const std::string trace = dir.File(name);
  args.insert(args.end(), {"--trace", trace});
  SimResult r = RunSim(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ReadText(trace);
}

class SimDeterminismTest : public ::testing::TestWithParam<SimCase> {};

TEST_P(SimDeterminismTest, TwoRunsWriteTheSameBytes) {
  SimFolder dir;
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args)
    if (a == "SCRIPT") a = dir.Write("script.json", kScript);
  const std::string first = Trace(dir, "first.jsonl", args);
  const std::string second = Trace(dir, "second.jsonl", args);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  // Something happened worth comparing: throws, and a sample per 10 frames.
  const auto lines = ReadTrace(dir.File("first.jsonl"));
  EXPECT_FALSE(Events(lines, "launch").empty());
  EXPECT_FALSE(Events(lines, "sample").empty());
  EXPECT_EQ(lines.back()["ev"], "end");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SimDeterminismTest,
    ::testing::Values(SimCase{"Bot", {"--bot", "--seed", "7", "--seconds", "12", "--sample-every", "10"}},
                      SimCase{"Script",
                              {"--script", "SCRIPT", "--seed", "2", "--seconds", "5", "--sample-every", "10"}},
                      SimCase{"BotAt30Fps",
                              {"--bot", "--seed", "4", "--fps", "30", "--seconds", "12", "--sample-every", "10",
                               "--screen", "720x1280", "--ads", "nofill"}}),
    SimCaseName);

TEST(SimSeedsTest, RunsOnThreadsSideBySideWriteEachSeedsTraceAsItsRunAlone) {
  SimFolder dir;
  // More seeds than threads: a thread takes its next seed after a run, on an engine of its own.
  const std::vector<std::string> common = {"--bot", "--seconds", "10", "--sample-every", "5", "--ads", "nofill"};
  std::vector<std::string> many = common;
  many.insert(many.end(), {"--seeds", "3-7", "--jobs", "3", "--trace", dir.File("many")});
  SimResult r = RunSim(many);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int seed = 3; seed <= 7; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<std::string> alone = common;
    alone.insert(alone.end(), {"--seed", std::to_string(seed)});
    const std::string expected = Trace(dir, "alone.jsonl", alone);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadText(dir.File("many/" + std::to_string(seed) + ".jsonl")), expected);
  }
}

TEST(SimSeedTest, AnotherSeedPlaysAnotherShaft) {
  SimFolder dir;
  const std::string a = Trace(dir, "a.jsonl", {"--bot", "--seed", "1", "--seconds", "6", "--sample-every", "10"});
  const std::string b = Trace(dir, "b.jsonl", {"--bot", "--seed", "2", "--seconds", "6", "--sample-every", "10"});
  EXPECT_NE(a, b);
}

TEST(SimPrefsTest, RunsSharingAFolderFollowEachOther) {
  SimFolder dir;
  const std::string prefs = (dir.path() / "prefs").string();
  const std::string script = dir.Write("throw.json", R"({"events":[{"t":0.5,"type":"down","x":540,"y":1500},
    {"t":0.55,"type":"move","x":540,"y":800},{"t":0.6,"type":"move","x":540,"y":100},{"t":0.7,"type":"up"}]})");
  // A full throw, then the light falls behind the camera and the run ends.
  Trace(dir, "first.jsonl", {"--prefs", prefs, "--script", script, "--seconds", "8"});
  const auto first = ReadTrace(dir.File("first.jsonl"));
  const auto deaths = Events(first, "death");
  ASSERT_EQ(deaths.size(), 1u);
  const int stored = static_cast<int>(deaths[0]["highScore"].get<double>());
  ASSERT_GT(stored, 0);

  // The next run starts from what the first one stored.
  Trace(dir, "second.jsonl", {"--prefs", prefs, "--seconds", "1"});
  const auto end = ReadTrace(dir.File("second.jsonl")).back();
  EXPECT_EQ(end["gamesPlayed"], 1);
  EXPECT_EQ(end["highScore"], stored);

  // Without --prefs every run starts afresh.
  Trace(dir, "fresh.jsonl", {"--seconds", "1"});
  const auto fresh = ReadTrace(dir.File("fresh.jsonl")).back();
  EXPECT_EQ(fresh["gamesPlayed"], 0);
  EXPECT_EQ(fresh["highScore"], 0);
}

}  // namespace
#endif  // FLAREWISP_SIM_BINARY
