// The music builds with the climb and a new best earns its fanfare, in the authored scene.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/headless/RecordingAudioOutput.h"
#include "game/GameManager.h"
#include "game/MusicDirector.h"
#include "platform/Audio.h"
#include "platform/Preferences.h"
#include "scene/GameScene.h"
#include "support/GameManagerTestAccess.h"
#include "support/GameTestScene.h"
#include "support/SceneForTest.h"

namespace {

// Drums fade in over the first two units above the base, arp over the second of them. With base 2,
// speed 3.5 gives drums 1.5 / 2 = 0.75 and arp 1.5 - 1 = 0.5. Speeds below the base clamp to 0 and
// those above 4 to 1.
TEST(MusicDirector, LayersFollowTheCameraSpeedAboveItsBase) {
  struct Case {
    float speed, drums, arp;
  } cases[] = {{0, 0, 0}, {2, 0, 0}, {2.5f, 0.25f, 0}, {3, 0.5f, 0}, {3.5f, 0.75f, 0.5f}, {4, 1, 1}, {9, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(MusicDirector::DrumsGain(c.speed, 2), c.drums) << c.speed;
    EXPECT_FLOAT_EQ(MusicDirector::ArpGain(c.speed, 2), c.arp) << c.speed;
  }
}

class ScoredScene : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = Audio::output();
    // Set before the scene is built, so the recorder hears the music loop start. TearDown puts the
    // previous output back, since the recorder dies with the fixture.
    Audio::SetOutput(&recorder);
    BuildSceneForTest(engine);
  }
  void TearDown() override {
    Preferences::Close();
    Audio::SetOutput(previous);
  }
  RecordingAudioOutput recorder;
  AudioOutput* previous = nullptr;
  Engine engine;
};

// 750 points make the climb speed 2 + 1 = 3, so the drums reach 1 / 2 = 0.5 and the arp is just at
// its starting point, 0.
TEST_F(ScoredScene, DrumsComeInAsTheClimbSpeedsUpAndLeaveWhenTheRunEnds) {
  ASSERT_EQ(recorder.loopsPlaying(), std::vector<std::string>{"music"});
  EXPECT_FLOAT_EQ(recorder.LayerGain("music", "drums"), 0) << "calm in the menu";
  GameManagerTestAccess::SetGameState(GameState::Playing);
  GameManagerTestAccess::SetScore(750);  // the camera climbs one unit faster than its base
  engine.Step(0.02);
  engine.Step(0.02);
  EXPECT_NEAR(recorder.LayerGain("music", "drums"), 0.5f, 0.02f);
  EXPECT_NEAR(recorder.LayerGain("music", "arp"), 0, 1e-5f) << "the arpeggio joins only past one unit";
  GameManagerTestAccess::SetGameState(GameState::Dead);
  engine.Step(0.02);
  // The climb speed keeps its last value after death, so the silence has to come from the game
  // state and not from the speed.
  EXPECT_FLOAT_EQ(recorder.LayerGain("music", "drums"), 0);
}

TEST_F(ScoredScene, ANewBestEarnsAFanfare) {
  PlayedSounds sounds;
  GameManager::OnNewHighScoreRecorded->Raise();
  // Stops the test here when nothing was played, since back() on an empty list is undefined.
  ASSERT_FALSE(sounds.plays().empty());
  EXPECT_EQ(sounds.plays().back().clip->name, "high_score");
  EXPECT_FLOAT_EQ(sounds.plays().back().volume, 1);
}
}  // namespace
