// The loop mixer shared by the desktop and the offline mixdown: layers glide to their gains,
// pickups dip the loops, loops wrap and resample; the mixdown places one-shots at their times;
// quick repeats of a streak clip step up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/LoopMixer.h"
#include "engine/headless/HeadlessRuntime.h"
#include "engine/headless/MixdownAudioOutput.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"

namespace {
std::shared_ptr<AudioClip> Constant(const std::string& name, std::size_t n, float level, int rate = 100) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->sampleRate = rate;
  c->samples.assign(n, level);
  return c;
}

std::vector<float> Mix(LoopMixer& m, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames), 0.0f);
  m.MixInto(out.data(), frames);
  return out;
}

TEST(LoopMixer, LayersStartAtTheirOwnGainAndGlideToNewOnes) {
  auto clip = Constant("loop", 1000, 0.1f, 1000);
  clip->layers.push_back({"drums", std::vector<float>(1000, 0.4f), 0});
  LoopMixer m(1000);
  int owner = 0;
  m.Start(&owner, *clip, 1);
  EXPECT_NEAR(Mix(m, 10).back(), 0.1f, 1e-6) << "a silent layer adds nothing";
  m.SetLayerGain(&owner, "drums", 1);
  m.SetLayerGain(&owner, "no such layer", 1);
  const std::vector<float> glide = Mix(m, 2000);
  EXPECT_LT(glide[10], 0.2f) << "no step";
  for (std::size_t i = 1; i < glide.size(); ++i) ASSERT_GE(glide[i], glide[i - 1] - 1e-6f);
  EXPECT_NEAR(glide.back(), 0.5f, 0.01f) << "settled at full gain";
}

TEST(LoopMixer, APickupDipsTheLoopsBrieflyThenTheyComeBack) {
  auto loop = Constant("loop", 500, 0.5f, 1000);
  auto pickup = Constant("coin", 300, 0, 1000);
  pickup->duck = 0.5f;
  LoopMixer m(1000);
  int owner = 0;
  m.Start(&owner, *loop, 1);
  m.DuckFor(*pickup);
  const std::vector<float> out = Mix(m, 1500);
  EXPECT_NEAR(out[200], 0.25f, 0.01f) << "down by half while it plays";
  EXPECT_GT(out[5], 0.3f) << "falls smoothly, not in a step";
  EXPECT_NEAR(out[1499], 0.5f, 0.01f) << "back afterwards";
  auto plain = Constant("click", 300, 0, 1000);
  m.DuckFor(*plain);
  EXPECT_NEAR(Mix(m, 100).back(), 0.5f, 0.01f) << "only clips that ask for it duck";
}

TEST(LoopMixer, LoopsWrapResampleAndStop) {
  auto ramp = std::make_shared<AudioClip>();
  ramp->name = "ramp";
  ramp->sampleRate = 50;
  for (int i = 0; i < 10; ++i) ramp->samples.push_back(static_cast<float>(i));
  LoopMixer m(100);
  int owner = 0;
  m.Start(&owner, *ramp, 1);
  const std::vector<float> out = Mix(m, 40);
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], 0.5f) << "half the rate: every other sample between two";
  EXPECT_FLOAT_EQ(out[2], 1);
  EXPECT_FLOAT_EQ(out[20], 0) << "back at the start after the loop's length";
  EXPECT_EQ(m.loopCount(), 1u);
  m.Stop(&owner);
  EXPECT_EQ(m.loopCount(), 0u);
  EXPECT_EQ(Mix(m, 5), std::vector<float>(5, 0.0f));
}

TEST(LoopMixer, AClipStillBeingMadeJoinsOnceReady) {
  std::promise<AudioClipRef> promise;
  auto asked = std::make_shared<AudioClip>();
  asked->name = "music";
  asked->made = promise.get_future().share();
  LoopMixer live(100);
  int owner = 0;
  live.Start(&owner, *asked, 1);
  live.SetLayerGain(&owner, "drums", 1);
  EXPECT_EQ(Mix(live, 5), std::vector<float>(5, 0.0f)) << "silence, not a wait";
  auto made = Constant("music", 100, 0.25f);
  made->layers.push_back({"drums", std::vector<float>(100, 0.5f), 0});
  promise.set_value(made);
  EXPECT_FLOAT_EQ(Mix(live, 5).back(), 0.75f) << "joined, with the gain set while it waited";
}

TEST(MixdownAudioOutput, PlacesOneShotsAtTheirTimesOverTheLoops) {
  double now = 0;
  RecordingAudioOutput recorder;
  MixdownAudioOutput mix([&now] { return now; }, &recorder, 100);
  auto loop = Constant("pad", 10, 0.1f);
  auto blip = Constant("blip", 3, 0.5f);
  int owner = 0;
  mix.StartLoop(&owner, *loop, 1);
  now = 0.5;
  mix.PlayOneShot(*blip, 0.5f);
  now = 0.8;
  mix.StopLoop(&owner);
  mix.RenderUntil(1.0);
  const std::vector<float>& s = mix.samples();
  ASSERT_EQ(s.size(), 100u);
  EXPECT_FLOAT_EQ(s[10], 0.1f);
  EXPECT_FLOAT_EQ(s[50], 0.35f) << "loop plus the blip at half volume";
  EXPECT_FLOAT_EQ(s[53], 0.1f);
  EXPECT_FLOAT_EQ(s[90], 0) << "stopped";
  ASSERT_EQ(recorder.plays().size(), 1u) << "forwarded";
  EXPECT_EQ(recorder.plays()[0].clip, "blip");

  const std::string path = (std::filesystem::temp_directory_path() / "flarewisp-mixdown-test.wav").string();
  std::string error;
  ASSERT_TRUE(mix.WriteWav(path, error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  ASSERT_EQ(bytes.size(), 44u + 200u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_FALSE(mix.WriteWav("/no/such/folder/x.wav", error));
}

TEST(AudioStreak, QuickRepeatsStepUpAndAPauseStartsAgain) {
  HeadlessSettings settings;
  settings.framesPerSecond = 10;
  HeadlessRuntime rt(settings);
  auto coin = Constant("coin", 10, 0.5f);
  coin->streakWindow = 2;
  for (const char* step : {"coin+1", "coin+2"}) coin->streak.push_back(Constant(step, 10, 0.5f));
  AudioSource& src = rt.scene().CreateObject("o").AddComponent<AudioSource>();
  std::vector<std::string> heard;
  auto play = [&] {
    src.PlayOneShot(coin, 1);
    heard.push_back(rt.audio().plays().back().clip);
  };
  rt.RunFrames(1);
  play();
  rt.RunFrames(10);  // 1 s later
  play();
  rt.RunFrames(19);  // 1.9 s later
  play();
  rt.RunFrames(5);
  play();            // past the last step: stays there
  rt.RunFrames(21);  // 2.1 s: the streak is over
  play();
  EXPECT_EQ(heard, (std::vector<std::string>{"coin", "coin+1", "coin+2", "coin+2", "coin"}));
}

TEST(AudioStreak, LayerGainsOutliveStopsAndRestarts) {
  HeadlessRuntime rt;
  auto music = Constant("pad", 10, 0.1f);
  AudioSource& src = rt.scene().CreateObject("o").AddComponent<AudioSource>();
  src.clip = music;
  src.loop = true;
  src.SetLayerGain("drums", 0.5f);
  src.Play();
  EXPECT_FLOAT_EQ(rt.audio().LayerGain("pad", "drums"), 0.5f) << "set before it played";
  src.SetLayerGain("drums", 2);
  EXPECT_FLOAT_EQ(rt.audio().LayerGain("pad", "drums"), 1) << "clamped";
  src.SetEnabled(false);
  src.SetEnabled(true);
  EXPECT_FLOAT_EQ(rt.audio().LayerGain("pad", "drums"), 1) << "given again on restart";
}
}  // namespace
