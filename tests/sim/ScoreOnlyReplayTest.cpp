// Re-simulating a run with only what can change the score (no effects, particles, trails, music
// or HUD fades) reaches the same end as the whole game: the same best and last score, state,
// coins, games, the light's pose, and the same count of numbers from each random source.
#ifdef FLAREWISP_SIM_BINARY
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "game/RunRecord.h"
#include "scene/RunRecording.h"
#include "sim/SimProcess.h"

namespace {

void ExpectSameEnd(const RunRecord& record, const std::string& name) {
  RunReplayLimits whole;
  whole.scoreOnly = false;
  whole.anyVersion = true;
  RunReplayLimits scoreOnly = whole;
  scoreOnly.scoreOnly = true;
  const RunReplayResult a = ReplayRunRecord(record, whole);
  const RunReplayResult b = ReplayRunRecord(record, scoreOnly);
  ASSERT_TRUE(a.ok) << name << ": " << a.error;
  ASSERT_TRUE(b.ok) << name << ": " << b.error;
  EXPECT_EQ(a.frames, record.frames.size()) << name;
  EXPECT_EQ(b.frames, a.frames) << name;
  EXPECT_EQ(b.score, a.score) << name;
  EXPECT_EQ(b.diverged, a.diverged) << name;
  EXPECT_EQ(b.end, a.end) << name;
}

std::vector<std::string> KeptRecords() {
  std::vector<std::string> files;
  const std::filesystem::path runs = std::filesystem::path(FLAREWISP_SOURCE_DIR) / "tests" / "runs";
  for (const auto& entry : std::filesystem::directory_iterator(runs))
    if (entry.path().extension() == ".fwrr") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ScoreOnlyReplay, TheKeptRecordsAreAllThere) { EXPECT_GE(KeptRecords().size(), 6u); }

// One test per kept record, so that they replay side by side.
class KeptRecord : public ::testing::TestWithParam<std::string> {};

TEST_P(KeptRecord, EndsAsInTheWholeGame) {
  const std::filesystem::path file = std::filesystem::path(FLAREWISP_SOURCE_DIR) / "tests" / "runs" / GetParam();
  RunRecord record;
  std::string error;
  ASSERT_TRUE(ReadRunRecordFile(file.string(), record, error)) << error;
  ExpectSameEnd(record, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Corpus, KeptRecord, ::testing::ValuesIn(KeptRecords()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.size() - 5);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// One test per seed, so that the runs (minutes each under the sanitizers) go side by side.
class FreshBotRun : public ::testing::TestWithParam<int> {};

TEST_P(FreshBotRun, EndsAsInTheWholeGame) {
  const int seed = GetParam();
  SimFolder dir;
  const std::string file = dir.File("run-" + std::to_string(seed) + ".fwrr");
  std::vector<std::string> args{"--bot", "--seed", std::to_string(seed), "--seconds", "120", "--record-run", file};
  // Some with another screen and frame rate, some whose ads never fill, some with a shaky aim.
  if (seed % 4 == 1) args.insert(args.end(), {"--fps", "120", "--screen", "1080x2340"});
  if (seed % 4 == 2) args.insert(args.end(), {"--ads", "nofill"});
  if (seed % 4 == 3) args.insert(args.end(), {"--bot-aim-noise", "0.2", "--fps", "50"});
  const SimResult made = RunSim(args);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  RunRecord record;
  std::string error;
  ASSERT_TRUE(ReadRunRecordFile(file, record, error)) << error;
  ExpectSameEnd(record, "seed " + std::to_string(seed));
}

INSTANTIATE_TEST_SUITE_P(ManySeeds, FreshBotRun, ::testing::Range(1, 13));

}  // namespace
#endif
