// Re-simulating a run with only what can change the score (no effects, particles, trails, music
// or HUD fades) reaches the same end as the whole game: the same best and last score, state,
// coins, games, the light's pose, and the same count of numbers from each random source.
#ifdef FLAREWISP_SIM_BINARY
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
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

TEST(ScoreOnlyReplay, EveryKeptRecordEndsAsInTheWholeGame) {
  const std::filesystem::path runs = std::filesystem::path(FLAREWISP_SOURCE_DIR) / "tests" / "runs";
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(runs)) {
    if (entry.path().extension() != ".fwrr") continue;
    RunRecord record;
    std::string error;
    ASSERT_TRUE(ReadRunRecordFile(entry.path().string(), record, error)) << error;
    ExpectSameEnd(record, entry.path().filename().string());
    ++played;
  }
  EXPECT_GE(played, 6);
}

TEST(ScoreOnlyReplay, FreshBotRunsOfManySeedsEndAsInTheWholeGame) {
  constexpr int kSeeds = 12;
  SimFolder dir;
  std::vector<SimResult> made(kSeeds);
  const auto file = [&](int seed) { return dir.File("run-" + std::to_string(seed) + ".fwrr"); };
  {
    // The bot's runs are recorded four at a time.
    std::vector<std::thread> sims;
    std::atomic<int> next{1};
    for (int t = 0; t < 4; ++t)
      sims.emplace_back([&] {
        for (int seed = next++; seed <= kSeeds; seed = next++) {
          std::vector<std::string> args{"--bot",        "--seed",  std::to_string(seed), "--seconds", "120",
                                        "--record-run", file(seed)};
          // Some with another screen and frame rate, some whose ads never fill, some with a shaky aim.
          if (seed % 4 == 1) args.insert(args.end(), {"--fps", "120", "--screen", "1080x2340"});
          if (seed % 4 == 2) args.insert(args.end(), {"--ads", "nofill"});
          if (seed % 4 == 3) args.insert(args.end(), {"--bot-aim-noise", "0.2", "--fps", "50"});
          made[static_cast<std::size_t>(seed - 1)] = RunSim(args);
        }
      });
    for (std::thread& t : sims) t.join();
  }
  for (int seed = 1; seed <= kSeeds; ++seed) {
    ASSERT_EQ(made[static_cast<std::size_t>(seed - 1)].exitCode, 0) << made[static_cast<std::size_t>(seed - 1)].err;
    RunRecord record;
    std::string error;
    ASSERT_TRUE(ReadRunRecordFile(file(seed), record, error)) << error;
    ExpectSameEnd(record, "seed " + std::to_string(seed));
  }
}

}  // namespace
#endif
