// The live device's mix: one-shots at their volumes over the loops, a bounded number of voices,
// clips at other rates stepped to the output's.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/VoiceMixer.h"

namespace {

// Samples rise by 0.01, so a voice read from a wrong position gives a wrong value. Ramp(4, 0.1f)
// holds 0.10, 0.11, 0.12 and 0.13.
AudioClip Ramp(std::size_t n, float start, int rate = 100) {
  AudioClip c;
  c.sampleRate = rate;
  for (std::size_t i = 0; i < n; ++i) c.samples.push_back(start + 0.01f * static_cast<float>(i));
  return c;
}

std::vector<float> Mix(VoiceMixer& m, int frames) {
  // The odd fill value shows that the mixer overwrites the buffer, silent frames included, rather
  // than adding to what is there.
  std::vector<float> out(static_cast<std::size_t>(frames), 123.0f);
  m.MixInto(out.data(), frames);
  return out;
}

TEST(VoiceMixer, OneShotsAddAtTheirVolumesAndEndWithTheirClip) {
  VoiceMixer m(100);
  const AudioClip a = Ramp(4, 0.1f), b = Ramp(2, 0.5f);
  m.PlayOneShot(a, 0.5f);
  m.PlayOneShot(b, 2.0f);  // held to 1
  EXPECT_EQ(m.playing(), 2u);
  const std::vector<float> out = Mix(m, 6);
  const std::vector<float> expected = {0.5f * 0.10f + 0.50f, 0.5f * 0.11f + 0.51f, 0.5f * 0.12f, 0.5f * 0.13f, 0, 0};
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << "sample " << i;
  EXPECT_EQ(m.playing(), 0u);
}

TEST(VoiceMixer, ANewVoicePastTheLimitReplacesTheOldest) {
  // Room for two voices: the third shot drops the first, leaving 2 + 4 = 6. Had the new one been
  // refused, the sum would be 3.
  VoiceMixer m(100, 2);
  const AudioClip first = Ramp(8, 1.0f), second = Ramp(8, 2.0f), third = Ramp(8, 4.0f);
  m.PlayOneShot(first, 1);
  m.PlayOneShot(second, 1);
  m.PlayOneShot(third, 1);
  EXPECT_EQ(m.playing(), 2u);
  EXPECT_FLOAT_EQ(Mix(m, 1)[0], 6.0f) << "the second and the third";
}

// Each output frame advances half a source sample. Frame 1 lies midway between 0.20 and 0.21,
// giving 0.205; frame 3 lies midway between 0.21 and silence, giving 0.105.
TEST(VoiceMixer, AClipAtHalfTheRateLastsTwiceAsLongInterpolated) {
  VoiceMixer m(100);
  const AudioClip slow = Ramp(2, 0.2f, 50);
  m.PlayOneShot(slow, 1);
  const std::vector<float> out = Mix(m, 5);
  EXPECT_FLOAT_EQ(out[0], 0.2f);
  EXPECT_FLOAT_EQ(out[1], 0.205f);
  EXPECT_FLOAT_EQ(out[2], 0.21f);
  EXPECT_FLOAT_EQ(out[3], 0.105f) << "towards silence past the last sample";
  EXPECT_FLOAT_EQ(out[4], 0.0f);
}

TEST(VoiceMixer, SilentOrEmptyShotsAreNotVoices) {
  VoiceMixer m(100);
  const AudioClip empty, a = Ramp(4, 0.1f);
  m.PlayOneShot(empty, 1);
  m.PlayOneShot(a, 0);
  EXPECT_EQ(m.playing(), 0u);
}

TEST(VoiceMixer, OneShotsSoundOverTheLoops) {
  VoiceMixer m(100);
  AudioClip loop;
  loop.sampleRate = 100;
  loop.samples = {0.25f, 0.25f, 0.25f, 0.25f};
  int owner = 0;
  m.loops().Start(&owner, loop, 1);
  const AudioClip shot = Ramp(1, 0.5f);
  m.PlayOneShot(shot, 1);
  // The shot lasts one sample, so frame 0 is 0.25 + 0.5 and frame 1 is the loop alone.
  const std::vector<float> out = Mix(m, 2);
  EXPECT_FLOAT_EQ(out[0], 0.75f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
}

}  // namespace
