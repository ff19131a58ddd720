// The sound device on SDL's dummy audio driver: the engine's mix reaches SDL's callback, and no
// device means no output at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/sdl/SdlAudioOutput.h"
#include "engine/sdl/SdlTestSupport.h"
#include "platform/Content.h"

namespace {

TEST(SdlAudioOutput, TheDevicePullsTheMixUntilTheOneShotsEnd) {
  OffscreenSdl::UseHeadlessDrivers();
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    std::unique_ptr<SdlAudioOutput> out = SdlAudioOutput::Open(16);
    if (!out) GTEST_SKIP() << "no dummy audio driver in this SDL build";
    AudioClipRef click = ContentLibrary::Clip("click");
    for (int i = 0; i < 40; ++i) out->PlayOneShot(*click, 0.5f);
    EXPECT_EQ(out->mixer().playing(), 16u) << "sixteen voices at once, the oldest give way";
    int owner = 0;
    out->StartLoop(&owner, *ContentLibrary::Clip("music"), 0.4f);
    EXPECT_EQ(out->mixer().loops().loopCount(), 1u);
    // The dummy driver calls back in real time: the click (well under a second) runs out.
    for (int i = 0; i < 300 && out->mixer().playing() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(out->mixer().playing(), 0u);
    out->StopLoop(&owner);
    EXPECT_EQ(out->mixer().loops().loopCount(), 0u);
  }
  SDL_Quit();
}

TEST(SdlAudioOutput, NoDeviceIsNoOutput) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  EXPECT_EQ(SdlAudioOutput::Open(), nullptr);
  SDL_Quit();
  OffscreenSdl::UseHeadlessDrivers();
}

}  // namespace
