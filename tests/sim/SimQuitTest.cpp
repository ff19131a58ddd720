// Quitting the app in the middle of a record run keeps the record: the simulator, paced to the
// wall clock, is asked to stop (SIGTERM, as a desktop or a phone's system would) while the
// first run of a fresh player is under way.
#ifdef FLAREWISP_SIM_BINARY
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/Preferences.h"
#include "sim/SimProcess.h"

namespace {
using nlohmann::json;

/// A full-strength throw straight up from the middle of the screen at t = 0.5 s.
constexpr const char* kThrow = R"({"events": [
  {"t": 0.5, "type": "down", "x": 540, "y": 1500},
  {"t": 0.52, "type": "move", "x": 540, "y": 900},
  {"t": 0.54, "type": "move", "x": 540, "y": 300},
  {"t": 0.58, "type": "up"}]})";

/// The latest sample of the trace while it is being written (a torn last line is skipped).
json LatestSample(const std::string& path) {
  json latest;
  std::istringstream lines(ReadText(path));
  for (std::string line; std::getline(lines, line);) {
    json j = json::parse(line, nullptr, false);
    if (j.is_object() && j.value("ev", "") == "sample") latest = j;
  }
  return latest;
}

TEST(SimQuit, QuittingDuringARecordRunStoresTheRecordAndNothingElse) {
  SimFolder dir;
  const std::string script = dir.Write("throw.json", kThrow);
  const std::string trace = dir.File("trace.jsonl");
  const std::string prefs = dir.File("prefs");
  SimChild sim(
      {"--realtime", "--seconds", "60", "--script", script, "--prefs", prefs, "--trace", trace, "--sample-every", "3"});
  ASSERT_TRUE(sim.started());
  // Stop it as soon as the run has made some height: a few seconds before the light falls out.
  json sample;
  for (int i = 0; i < 3000; ++i) {
    sample = LatestSample(trace);
    if (sample.is_object() && sample.value("state", "") == "Playing" && sample.value("score", 0.0) >= 15) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(sample.is_object() && sample.value("state", "") == "Playing") << sample.dump();
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);

  const std::vector<json> lines = ReadTrace(trace);
  ASSERT_FALSE(lines.empty());
  const json& end = lines.back();
  ASSERT_EQ(end.value("ev", ""), "end");
  ASSERT_EQ(end.value("state", ""), "Playing") << "the run was still going when the app quit";
  const int record = static_cast<int>(end.value("highScore", 0.0));
  EXPECT_GE(record, 15);

  ASSERT_TRUE(Preferences::Open(prefs));
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), record);
  EXPECT_EQ(Preferences::GetInt("GamesPlayed", 0), 0) << "quitting is no death";
  Preferences::Close();
}

}  // namespace
#endif
