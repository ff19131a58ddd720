// The bot plays through touches only: it throws, and after a death it taps restart on the
// spawn menu and plays the next run.
#ifdef FLAREWISP_SIM_BINARY
#include <gtest/gtest.h>

#include "sim/SimProcess.h"

namespace {
using nlohmann::json;

/// Index of the first line after `from` that satisfies `match`, or the trace's size.
template <typename F>
std::size_t Next(const std::vector<json>& trace, std::size_t from, F match) {
  for (std::size_t i = from; i < trace.size(); ++i)
    if (match(trace[i])) return i;
  return trace.size();
}

TEST(SimBotTest, DiesThenRestartsThroughATapAndPlaysOn) {
  // The bot survives long at a phone's frame rate. At five frames a second its finger needs
  // most of a second per drag and it soon falls behind; a few seeds are tried so that the test
  // does not hang on one layout.
  SimFolder dir;
  for (int seed = 1; seed <= 16; ++seed) {
    const std::string trace = dir.File("bot" + std::to_string(seed) + ".jsonl");
    SimResult r = RunSim({"--bot", "--seed", std::to_string(seed), "--fps", "5", "--seconds", "40", "--ads", "nofill",
                          "--trace", trace});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = ReadTrace(trace);
    const std::size_t death = Next(lines, 0, [](const json& e) { return e["ev"] == "death"; });
    if (death == lines.size()) continue;

    SCOPED_TRACE("seed " + std::to_string(seed));
    // The run was played by throws before it ended.
    EXPECT_LT(Next(lines, 0, [](const json& e) { return e["ev"] == "launch"; }), death);
    const std::size_t tap = Next(lines, death, [](const json& e) { return e["ev"] == "tap"; });
    ASSERT_LT(tap, lines.size()) << "no tap after the death";
    EXPECT_EQ(lines[tap]["target"], "restart");
    EXPECT_EQ(lines[tap]["by"], "bot");
    EXPECT_EQ(lines[tap]["reachable"], true);
    // The spawn menu had faded in before the finger went down.
    const std::size_t shown = Next(lines, death, [](const json& e) {
      return e["ev"] == "menu" && e["panel"] == "Spawn Menu" && e["state"] == "FadedIn";
    });
    EXPECT_LT(shown, tap);
    const std::size_t restarted = Next(lines, tap, [](const json& e) { return e["ev"] == "state"; });
    ASSERT_LT(restarted, lines.size());
    EXPECT_EQ(lines[restarted]["value"], "NotStarted");
    // And the next run starts with the bot's next throw.
    const std::size_t relaunch = Next(lines, restarted, [](const json& e) { return e["ev"] == "launch"; });
    ASSERT_LT(relaunch, lines.size());
    const std::size_t playing = Next(lines, relaunch, [](const json& e) { return e["ev"] == "state"; });
    ASSERT_LT(playing, lines.size());
    EXPECT_EQ(lines[playing]["value"], "Playing");
    EXPECT_EQ(lines.back()["gamesPlayed"].get<int>(), static_cast<int>(Events(lines, "death").size()));
    return;
  }
  FAIL() << "the bot never died in 40 s on 16 seeds";
}

}  // namespace
#endif  // FLAREWISP_SIM_BINARY
