// Scripted throws through the simulator: the traced launch force and its intensity cost follow
// force = direction × min(length, 0.6) × min(intensity, 1) × boost × 400 and
// cost = 1.35 × |force| / 400, from the drag's own pixels.
#ifdef FLAREWISP_SIM_BINARY
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "sim/SimProcess.h"

namespace {
using nlohmann::json;

constexpr float kWidth = 1080, kHeight = 1920;

struct Drag {
  float t;  ///< finger down; moves follow a frame apart, release two frames later
  float x0, y0, x1, y1;
};

struct ThrowCase {
  const char* name;
  std::vector<Drag> drags;
  /// Launches expected (a drag inside the dead zone throws nothing).
  std::size_t launches;
};

float BaseMoveSpeed() {
  std::ifstream in(std::string(FLAREWISP_SOURCE_DIR) + "/content/game.json");
  json game = json::parse(in, nullptr, false);
  return game.is_object() ? game["gameManager"].value("baseMoveSpeed", 2.0f) : 2.0f;
}

std::string Script(const std::vector<Drag>& drags) {
  json events = json::array();
  for (const Drag& d : drags) {
    events.push_back({{"t", d.t}, {"type", "down"}, {"x", d.x0}, {"y", d.y0}});
    events.push_back({{"t", d.t + 0.05}, {"type", "move"}, {"x", (d.x0 + d.x1) / 2}, {"y", (d.y0 + d.y1) / 2}});
    events.push_back({{"t", d.t + 0.1}, {"type", "move"}, {"x", d.x1}, {"y", d.y1}});
    events.push_back({{"t", d.t + 0.2}, {"type", "up"}});
  }
  return json{{"events", events}}.dump();
}

class SimThrowTest : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(SimThrowTest, LaunchForceAndCostFollowTheDrag) {
  const ThrowCase& c = GetParam();
  SimFolder dir;
  const std::string script = dir.Write("throws.json", Script(c.drags));
  const std::string trace = dir.File("trace.jsonl");
  SimResult r =
      RunSim({"--seed", "3", "--seconds", "2.5", "--script", script, "--trace", trace, "--sample-every", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = ReadTrace(trace);
  const auto launches = Events(lines, "launch");
  ASSERT_EQ(launches.size(), c.launches);

  const float base = BaseMoveSpeed();
  for (std::size_t i = 0; i < launches.size(); ++i) {
    const json& launch = launches[i];
    const Drag& d = c.drags[i];
    // The camera's speed at the end of the frame before the release decides the boost.
    float cameraSpeed = 0;
    for (const json& s : Events(lines, "sample"))
      if (s["frame"].get<int>() < launch["frame"].get<int>()) cameraSpeed = s["cameraSpeed"].get<float>();
    const float boost = std::max(cameraSpeed / (2 * base), 1.0f);

    const float fx = (d.x0 - d.x1) / kWidth, fy = (d.y0 - d.y1) / kHeight;
    const float length = std::hypot(fx, fy);
    const float intensity = launch["intensityBefore"].get<float>();
    const float scale = std::min(length, 0.6f) * std::min(intensity, 1.0f) * boost * 400 / length;
    SCOPED_TRACE(fmt::format("{} throw {}: {}", c.name, i, launch.dump()));
    EXPECT_NEAR(launch["force"][0].get<float>(), fx * scale, 1e-3f * 240);
    EXPECT_NEAR(launch["force"][1].get<float>(), fy * scale, 1e-3f * 240);
    const float magnitude = std::hypot(launch["force"][0].get<float>(), launch["force"][1].get<float>());
    const float cost = 1.35f * magnitude / 400;
    EXPECT_NEAR(launch["intensityAfter"].get<float>(), std::max(0.0f, intensity - cost), 1e-4f);
  }
  // The first launch starts the run; without one it never starts.
  const auto states = Events(lines, "state");
  if (c.launches > 0) {
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front()["value"], "Playing");
    EXPECT_EQ(states.front()["frame"], launches.front()["frame"]);
  } else {
    EXPECT_TRUE(states.empty());
  }
}

// The light is drawn between its last two physics poses, so at 60 frames a second over 50 steps a
// second its drawn height changes on every frame of flight, also in the frames that run no step.
TEST(SimDrawnLight, DrawYChangesOnEveryFrameWhileTheLightMoves) {
  SimFolder dir;
  const std::string script = dir.Write("throws.json", Script({{0.5f, 540, 1200, 540, 600}}));
  const std::string trace = dir.File("trace.jsonl");
  SimResult r =
      RunSim({"--seed", "3", "--seconds", "2.5", "--script", script, "--trace", trace, "--sample-every", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto samples = Events(ReadTrace(trace), "sample");
  ASSERT_GT(samples.size(), 100u);
  int moving = 0, standsStillInStepFreeFrame = 0;
  float lastPhysicsY = samples.front()["playerY"].get<float>();
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const json& a = samples[i - 1];
    const json& b = samples[i];
    const float physicsY = b["playerY"].get<float>();
    if (b["playerVy"].get<float>() == 0 || a["playerVy"].get<float>() == 0) {
      lastPhysicsY = physicsY;
      continue;
    }
    ++moving;
    SCOPED_TRACE(b.dump());
    EXPECT_NE(a["drawY"].get<float>(), b["drawY"].get<float>());
    // The physics pose itself stands still in the frames without a step.
    if (physicsY == lastPhysicsY) ++standsStillInStepFreeFrame;
    lastPhysicsY = physicsY;
  }
  EXPECT_GT(moving, 60);
  EXPECT_GT(standsStillInStepFreeFrame, 5) << "the case the interpolation is for did occur";
}

INSTANTIATE_TEST_SUITE_P(
    Throws, SimThrowTest,
    ::testing::Values(ThrowCase{"straight up", {{0.5f, 540, 1200, 540, 600}}, 1},
                      ThrowCase{"up and right", {{0.5f, 540, 1200, 270, 600}}, 1},
                      ThrowCase{"sideways, half the width", {{0.5f, 810, 900, 270, 900}}, 1},
                      // 0.73 of the screen height: capped at 0.6.
                      ThrowCase{"longer than the cap", {{0.5f, 540, 1500, 540, 100}}, 1},
                      // The second throw finds the light dimmed by the first and only partly recovered.
                      ThrowCase{"two in a row", {{0.5f, 540, 1500, 540, 100}, {1.0f, 540, 1500, 540, 100}}, 2},
                      // 150 pixels of 1920 is 0.078: inside the dead zone, no throw.
                      ThrowCase{"inside the dead zone", {{0.5f, 540, 900, 540, 750}}, 0}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) {
      std::string n;
      for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

}  // namespace
#endif  // FLAREWISP_SIM_BINARY
