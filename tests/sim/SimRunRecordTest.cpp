// A run recorded by the simulator plays again to the same trace and the same best score; the
// records kept in tests/runs/ play on this build.
#ifdef FLAREWISP_SIM_BINARY
#include <gtest/gtest.h>

#include <filesystem>

#include "game/RunRecord.h"
#include "sim/SimProcess.h"

namespace {

/// The trace lines a played record must repeat: everything up to its last frame except the
/// bot's own notes (its taps are touches on the tape) and the closing line.
std::vector<nlohmann::json> PlayedPart(const std::vector<nlohmann::json>& trace, std::int64_t lastFrame) {
  // Works as a filter that keeps the order, so two traces cut at the same frame can be compared
  // whole. With a last frame of 100, a line of frame 101 is dropped; a line without a frame counts
  // as frame 0 and stays.
  std::vector<nlohmann::json> kept;
  for (const auto& line : trace) {
    if (line.value("frame", std::int64_t{0}) > lastFrame || line["ev"] == "end") continue;
    // Only the bot's taps go; a tap line with another "by", or with none, must still match.
    if (line["ev"] == "tap" && line.value("by", "") == "bot") continue;
    kept.push_back(line);
  }
  return kept;
}

class SimRunRecordTest : public ::testing::TestWithParam<SimCase> {};

TEST_P(SimRunRecordTest, APlayedRecordRepeatsTheLiveRunAndEndsWithItsBestScore) {
  SimFolder dir;
  std::vector<std::string> live = GetParam().args;
  // The recording options are added to the case's own arguments, so each case differs only in how
  // the live run is played.
  live.insert(live.end(), {"--record-run", dir.File("run.fwrr"), "--trace", dir.File("live.jsonl")});
  SimResult recorded = RunSim(live);
  // Stops here with the simulator's own error text, since the playback below needs the file this
  // run wrote.
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  SimResult played = RunSim({"--play-run", dir.File("run.fwrr"), "--trace", dir.File("played.jsonl")});
  ASSERT_EQ(played.exitCode, 0) << played.err;

  const auto liveTrace = ReadTrace(dir.File("live.jsonl"));
  const auto playedTrace = ReadTrace(dir.File("played.jsonl"));
  ASSERT_FALSE(liveTrace.empty());
  ASSERT_FALSE(playedTrace.empty());
  const nlohmann::json& liveEnd = liveTrace.back();
  const nlohmann::json& playedEnd = playedTrace.back();
  ASSERT_EQ(playedEnd["ev"], "end");
  EXPECT_EQ(playedEnd["highScore"], liveEnd["highScore"]);
  // Both traces are cut at the played run's last frame, so live lines after that point don't count
  // as differences.
  EXPECT_EQ(PlayedPart(liveTrace, playedEnd["frame"]), PlayedPart(playedTrace, playedEnd["frame"]));

  RunRecord record;
  std::string error;
  ASSERT_TRUE(ReadRunRecordFile(dir.File("run.fwrr"), record, error)) << error;
  // The trace holds the score as a number that may have a fraction, while the record holds a whole
  // one: 41.9 in the trace must be 41 in the record.
  EXPECT_EQ(record.score, static_cast<std::int32_t>(liveEnd["highScore"].get<double>()));
  // Playback takes one frame of the tape per simulated frame, so the closing frame number equals
  // the tape's length.
  EXPECT_EQ(record.frames.size(), playedEnd["frame"].get<std::size_t>());
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, SimRunRecordTest,
    ::testing::Values(
        // Dies, watches the rewarded ad and comes back, then sets its best.
        SimCase{"BotWithResurrection", {"--bot", "--seed", "1", "--seconds", "100"}},
        SimCase{"TallScreenAt120Fps",
                {"--bot", "--seed", "4", "--seconds", "40", "--fps", "120", "--screen", "1080x2340"}},
        SimCase{"AdsThatNeverFill", {"--bot", "--seed", "2", "--seconds", "40", "--ads", "nofill"}}),
    SimCaseName);

TEST(SimRunRecordTest, EveryKeptRecordPlaysToItsEnd) {
  const std::filesystem::path runs = std::filesystem::path(FLAREWISP_SOURCE_DIR) / "tests" / "runs";
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(runs)) {
    // Other files may lie in the folder; they are neither played nor counted.
    if (entry.path().extension() != ".fwrr") continue;
    SimFolder dir;
    // The version check is lifted so that records kept from earlier versions still play.
    SimResult r = RunSim({"--play-run", entry.path().string(), "--any-version", "--trace", dir.File("t.jsonl")});
    ASSERT_EQ(r.exitCode, 0) << entry.path() << ": " << r.err;
    const auto trace = ReadTrace(dir.File("t.jsonl"));
    ASSERT_FALSE(trace.empty());
    RunRecord record;
    std::string error;
    ASSERT_TRUE(ReadRunRecordFile(entry.path().string(), record, error)) << error;
    // A run that stops early would show a smaller closing frame than the record has frames. This
    // check doesn't end the loop, so the remaining records are still played.
    EXPECT_EQ(trace.back()["frame"].get<std::size_t>(), record.frames.size()) << entry.path();
    ++played;
  }
  // Without a lower bound, an empty folder would pass with nothing played.
  EXPECT_GE(played, 4);
}

TEST(SimRunRecordTest, ARecordOfAnotherVersionIsRefusedUnlessAskedFor) {
  SimFolder dir;
  RunRecord record;
  record.gameVersion = "0.0.1";
  TapeFrame frame;
  frame.ticks = 167;
  // Ten equal frames without a real run are enough, since only the version decides between the two
  // outcomes below.
  record.frames.resize(10, frame);
  std::string error;
  ASSERT_TRUE(WriteRunRecordFile(dir.File("old.fwrr"), record, error)) << error;
  SimResult refused = RunSim({"--play-run", dir.File("old.fwrr")});
  EXPECT_EQ(refused.exitCode, 1);
  // The message is checked as well as the code, so that a failure for some other reason doesn't
  // pass as a refusal.
  EXPECT_NE(refused.err.find("run from another game version"), std::string::npos) << refused.err;
  SimResult played = RunSim({"--play-run", dir.File("old.fwrr"), "--any-version"});
  EXPECT_EQ(played.exitCode, 0) << played.err;
}

}  // namespace
#endif
