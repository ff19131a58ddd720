// Mixer audio on SDL's dummy audio driver: clips convert to the device format, voices overlap,
// loops start and stop, and no device means no output at all.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/sdl/MixerAudioOutput.h"
#include "engine/sdl/SdlTestSupport.h"
#include "platform/Content.h"

namespace {
class MixerAudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OffscreenSdl::UseHeadlessDrivers();
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    out = MixerAudioOutput::Open(16);
    if (!out) GTEST_SKIP() << "no dummy audio driver in this SDL build";
  }
  void TearDown() override {
    out.reset();
    SDL_Quit();
  }
  std::unique_ptr<MixerAudioOutput> out;
};

TEST_F(MixerAudioOutputTest, ConvertsFloatMonoToTheDeviceFormatOnce) {
  AudioClipRef clip = ContentLibrary::Clip("coin");
  Mix_Chunk* chunk = out->ChunkFor(*clip);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(out->ChunkFor(*clip), chunk) << "converted once";
  int bytesPerFrame = SDL_AUDIO_BITSIZE(out->format()) / 8 * out->channels();
  double expected = clip->samples.size() * static_cast<double>(out->frequency()) / clip->sampleRate * bytesPerFrame;
  EXPECT_NEAR(static_cast<double>(chunk->alen), expected, bytesPerFrame * 64.0);
  // Not silent after conversion.
  bool audible = false;
  for (Uint32 i = 0; i < chunk->alen; ++i) audible = audible || chunk->abuf[i] != 0;
  EXPECT_TRUE(audible);
}

TEST_F(MixerAudioOutputTest, OneShotsOverlapAndNeverFail) {
  AudioClipRef clip = ContentLibrary::Clip("click");
  for (int i = 0; i < 40; ++i) out->PlayOneShot(*clip, 0.5f);
  EXPECT_GE(Mix_Playing(-1), 2) << "several voices at once";
  AudioClip empty;
  out->PlayOneShot(empty, 1);  // nothing to play: ignored
}

TEST_F(MixerAudioOutputTest, LoopsStartReplaceAndStopWithoutTakingChannels) {
  AudioClipRef music = ContentLibrary::Clip("music");
  AudioClipRef other = ContentLibrary::Clip("coin");
  int owner = 0, second = 0;
  int before = Mix_Playing(-1);
  out->StartLoop(&owner, *music, 0.4f);
  EXPECT_EQ(out->loopCount(), 1u);
  out->StartLoop(&owner, *other, 0.4f);
  EXPECT_EQ(out->loopCount(), 1u) << "starting again replaces the loop";
  out->StartLoop(&second, *music, 0.4f);
  out->SetLoopLayerGain(&second, "drums", 1);
  EXPECT_EQ(out->loopCount(), 2u);
  EXPECT_EQ(Mix_Playing(-1), before) << "loops play through the music hook";
  // Every channel is free for one-shots.
  for (int i = 0; i < 40; ++i) out->PlayOneShot(*other, 1);
  EXPECT_EQ(Mix_Playing(-1), Mix_AllocateChannels(-1));
  out->StopLoop(&owner);
  out->StopLoop(&second);
  out->StopLoop(&second);
  EXPECT_EQ(out->loopCount(), 0u);
}

TEST(MixerAudioOutputOpen, NoDeviceIsNoOutput) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  EXPECT_EQ(MixerAudioOutput::Open(), nullptr);
  SDL_Quit();
  OffscreenSdl::UseHeadlessDrivers();
}
}  // namespace
