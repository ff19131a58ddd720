// An output whose device opens on a worker thread: what is asked for while it opens reaches the
// device once it is ready (loops with their latest gains, the latest one-shots), stopped loops do
// not, and an opener that finds no device leaves silence.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/DeferredAudioOutput.h"
#include "engine/headless/RecordingAudioOutput.h"

namespace {
AudioClip Named(const std::string& name) {
  AudioClip c;
  c.name = name;
  return c;
}

// The opener waits for `gate`, so a test decides when the device becomes ready.
struct Gated {
  std::promise<void> gate;
  RecordingAudioOutput* device = nullptr;
  DeferredAudioOutput::Opener Opener(bool found = true) {
    return [this, found, ready = gate.get_future().share()]() -> std::unique_ptr<AudioOutput> {
      ready.wait();
      if (!found) return nullptr;
      auto d = std::make_unique<RecordingAudioOutput>();
      device = d.get();
      return d;
    };
  }
};

TEST(DeferredAudioOutput, HandsOverLoopsGainsAndQueuedShotsOnceOpen) {
  AudioClip music = Named("music"), wind = Named("wind"), hum = Named("hum"), coin = Named("coin");
  int a = 0, b = 0, c = 0;
  Gated opener;
  DeferredAudioOutput out(opener.Opener());
  EXPECT_FALSE(out.Poll()) << "still opening";
  out.StartLoop(&a, music, 0.5f);
  out.SetLoopLayerGain(&a, "drums", 0.2f);
  out.SetLoopLayerGain(&a, "drums", 0.7f);
  out.SetLoopLayerGain(&c, "drums", 1);  // no such loop: ignored
  out.StartLoop(&b, wind, 0.5f);
  out.StopLoop(&b);
  out.StartLoop(&c, music, 0.5f);
  out.StartLoop(&c, hum, 0.5f);  // replaces c's loop
  for (int i = 0; i < 20; ++i) out.PlayOneShot(coin, 0.5f);
  EXPECT_EQ(out.device(), nullptr);

  opener.gate.set_value();
  out.Wait();
  ASSERT_NE(opener.device, nullptr);
  EXPECT_EQ(out.device(), opener.device);
  EXPECT_EQ(opener.device->loopsPlaying(), (std::vector<std::string>{"music", "hum"}));
  EXPECT_FLOAT_EQ(opener.device->LayerGain("music", "drums"), 0.7f);
  EXPECT_FLOAT_EQ(opener.device->LayerGain("hum", "drums"), -1);
  EXPECT_EQ(opener.device->playCount(), DeferredAudioOutput::kQueuedShots) << "the latest one-shots";

  // From now on every call goes straight through.
  out.PlayOneShot(coin, 1);
  out.StopLoop(&a);
  EXPECT_EQ(opener.device->playCount(), DeferredAudioOutput::kQueuedShots + 1);
  EXPECT_EQ(opener.device->loopsPlaying(), (std::vector<std::string>{"hum"}));
  EXPECT_TRUE(out.Poll());
}

TEST(DeferredAudioOutput, NoDeviceIsSilenceAndClosingWaitsForTheOpener) {
  AudioClip music = Named("music");
  int owner = 0;
  {
    Gated opener;
    DeferredAudioOutput out(opener.Opener(false));
    out.StartLoop(&owner, music, 1);
    opener.gate.set_value();
    out.Wait();
    EXPECT_TRUE(out.Poll());
    EXPECT_EQ(out.device(), nullptr);
    out.PlayOneShot(music, 1);  // nowhere to go: ignored
    out.SetLoopLayerGain(&owner, "drums", 1);
    out.StopLoop(&owner);
  }
  // Destroyed while the opener still runs: the device it makes is closed after it is made.
  Gated late;
  auto out = std::make_unique<DeferredAudioOutput>(late.Opener());
  out->PlayOneShot(music, 1);
  std::thread release([&] { late.gate.set_value(); });
  out.reset();
  release.join();
  EXPECT_NE(late.device, nullptr) << "the opener ran to its end";
}
}  // namespace
