// Taps on named controls reach the interface as a finger would: pages open and close, the
// switches store their settings, the like button opens the store page, restart starts anew.
#ifdef FLAREWISP_SIM_BINARY
#include <gtest/gtest.h>

#include "sim/SimProcess.h"

namespace {
using nlohmann::json;

struct TapCase {
  const char* name;
  std::string events;
  /// Trace lines expected in this order (each a subset of a line's fields); others may come between.
  std::vector<json> expected;
};

/// A full throw straight up at 0.5 s; the light falls behind the camera a few seconds later.
constexpr const char* kThrowAndDie =
    R"({"t":0.5,"type":"down","x":540,"y":1500},{"t":0.55,"type":"move","x":540,"y":800},)"
    R"({"t":0.6,"type":"move","x":540,"y":100},{"t":0.7,"type":"up"})";

bool Matches(const json& line, const json& want) {
  for (auto& [key, value] : want.items())
    if (!line.contains(key) || line[key] != value) return false;
  return true;
}

class SimTapTest : public ::testing::TestWithParam<TapCase> {};

TEST_P(SimTapTest, ReachesTheControl) {
  const TapCase& c = GetParam();
  SimFolder dir;
  const std::string script = dir.Write("taps.json", "{\"events\":[" + c.events + "]}");
  const std::string trace = dir.File("trace.jsonl");
  SimResult r = RunSim({"--script", script, "--seconds", "9", "--trace", trace});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = ReadTrace(trace);
  std::size_t at = 0;
  for (const json& want : c.expected) {
    while (at < lines.size() && !Matches(lines[at], want)) ++at;
    ASSERT_LT(at, lines.size()) << "missing, in order: " << want.dump();
    ++at;
  }
  // No tap missed its control.
  for (const json& tap : Events(lines, "tap")) EXPECT_EQ(tap["reachable"], true) << tap.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Taps, SimTapTest,
    ::testing::Values(
        TapCase{"SettingsSwitches",
                R"({"t":0.3,"type":"tap","target":"settings"},{"t":0.8,"type":"tap","target":"music"},
                   {"t":1.0,"type":"tap","target":"sounds"},{"t":1.2,"type":"tap","target":"low-effects"},
                   {"t":1.4,"type":"tap","target":"close"})",
                {{{"ev", "menu"}, {"panel", "Settings"}, {"state", "FadedIn"}},
                 {{"ev", "pref"}, {"key", "MusicOn"}, {"value", 0}},
                 {{"ev", "pref"}, {"key", "SoundsOn"}, {"value", 0}},
                 {{"ev", "pref"}, {"key", "LowEffects"}, {"value", 1}},
                 {{"ev", "menu"}, {"panel", "Settings"}, {"state", "FadedOut"}}}},
        TapCase{
            "CustomizationAndItsTiles",
            R"({"t":0.3,"type":"tap","target":"customization"},{"t":0.8,"type":"tap","target":"DefaultPlayerPalette"},
                   {"t":1.2,"type":"tap","target":"close"})",
            {{{"ev", "menu"}, {"panel", "Customization"}, {"state", "FadedIn"}},
             {{"ev", "tap"}, {"target", "DefaultPlayerPalette"}},
             {{"ev", "menu"}, {"panel", "Customization"}, {"state", "FadedOut"}}}},
        TapCase{"Leaderboards",
                R"({"t":0.3,"type":"tap","target":"leaderboards"},{"t":1.0,"type":"tap","target":"close"})",
                {{{"ev", "menu"}, {"panel", "Leaderboards"}, {"state", "FadedIn"}},
                 {{"ev", "menu"}, {"panel", "Leaderboards"}, {"state", "FadedOut"}}}},
        TapCase{"LikeThenRestartAfterADeath",
                (std::string(kThrowAndDie) +
                 R"(,{"t":7.0,"type":"tap","target":"like"},{"t":7.5,"type":"tap","target":"restart"})"),
                {{{"ev", "state"}, {"value", "Playing"}},
                 {{"ev", "state"}, {"value", "Dead"}},
                 {{"ev", "menu"}, {"panel", "Spawn Menu"}, {"state", "FadedIn"}},
                 {{"ev", "url"}},
                 {{"ev", "state"}, {"value", "NotStarted"}},
                 {{"ev", "menu"}, {"panel", "Main Menu"}, {"state", "FadedIn"}}}}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return info.param.name; });

}  // namespace
#endif  // FLAREWISP_SIM_BINARY
