// Generated content: every listed picture and sound exists, is well formed and usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/MusicLoop.h"
#include "platform/Content.h"

namespace {
struct Coverage {
  double opaque = 0, transparent = 0, mean = 0;
  bool allWhite = true;
};
Coverage Measure(const Sprite& s) {
  Coverage c;
  const std::size_t n = static_cast<std::size_t>(s.pixelWidth) * s.pixelHeight;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char* p = &s.pixels[i * 4];
    c.opaque += p[3] == 255;
    c.transparent += p[3] == 0;
    c.mean += p[3] / 255.0;
    c.allWhite = c.allWhite && p[0] == 255 && p[1] == 255 && p[2] == 255;
  }
  c.opaque /= n;
  c.transparent /= n;
  c.mean /= n;
  return c;
}

struct SpriteCase {
  const char* name;
  /// Bounds of the share of the picture covered (mean alpha): catches inverted or empty shapes.
  double minCover, maxCover;
};
const SpriteCase kSprites[] = {
    {"glow_disc", 0.2, 0.6},     {"rounded_bar", 0.6, 0.95},  {"ring", 0.2, 0.5},
    {"dot", 0.5, 0.8},           {"panel", 0.8, 0.99},        {"switch_on", 0.5, 0.9},
    {"switch_off", 0.25, 0.75},  {"icon_settings", 0.25, 0.6}, {"icon_trophy", 0.15, 0.5},
    {"icon_palette", 0.3, 0.7},  {"icon_play", 0.15, 0.4},     {"icon_heart", 0.25, 0.6},
    {"icon_close", 0.1, 0.4},    {"icon_lock", 0.25, 0.6},     {"icon_coin", 0.3, 0.6},
    {"icon_gravity", 0.1, 0.5},  {"icon_score", 0.1, 0.45},    {"icon_stamina", 0.1, 0.4},
    {"icon_star", 0.15, 0.45},
};

class GeneratedSprite : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(GeneratedSprite, IsATintableAntiAliasedShape) {
  const SpriteCase& c = GetParam();
  SpriteRef s = ContentLibrary::Sprite(c.name);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, c.name);
  ASSERT_GT(s->pixelWidth, 8);
  ASSERT_GT(s->pixelHeight, 8);
  ASSERT_EQ(s->pixels.size(), static_cast<std::size_t>(s->pixelWidth) * s->pixelHeight * 4);
  Coverage cov = Measure(*s);
  EXPECT_TRUE(cov.allWhite) << "white everywhere, so any colour tints it";
  EXPECT_GT(cov.opaque, 0.0) << "some fully opaque pixels";
  EXPECT_GT(cov.transparent, 0.0) << "some fully transparent pixels";
  EXPECT_GE(cov.mean, c.minCover);
  EXPECT_LE(cov.mean, c.maxCover);
  // Anti-aliased: edges have partly covered pixels.
  EXPECT_LT(cov.opaque + cov.transparent, 1.0);
  // The frame's outermost pixels are clear, so that stretching never smears an edge.
  if (std::string(c.name) != "panel") {
    for (int x = 0; x < s->pixelWidth; ++x) EXPECT_LT(s->pixels[x * 4 + 3], 128) << c.name << " top row x=" << x;
  }
}

TEST_P(GeneratedSprite, IsMadeOnceAndShared) {
  EXPECT_EQ(ContentLibrary::Sprite(GetParam().name), ContentLibrary::Sprite(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Content, GeneratedSprite, ::testing::ValuesIn(kSprites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeneratedSprites, SquareIsOpaqueEverywhere) {
  SpriteRef s = ContentLibrary::Sprite("square");
  Coverage cov = Measure(*s);
  EXPECT_EQ(cov.opaque, 1.0);
  EXPECT_TRUE(cov.allWhite);
}

TEST(GeneratedSprites, IconsAreCentred) {
  for (const SpriteCase& c : kSprites) {
    if (std::string(c.name).rfind("icon_", 0) != 0) continue;
    SpriteRef s = ContentLibrary::Sprite(c.name);
    double sx = 0, sy = 0, sum = 0;
    for (int y = 0; y < s->pixelHeight; ++y)
      for (int x = 0; x < s->pixelWidth; ++x) {
        double a = s->pixels[(y * s->pixelWidth + x) * 4 + 3];
        sx += a * x;
        sy += a * y;
        sum += a;
      }
    ASSERT_GT(sum, 0) << c.name;
    EXPECT_NEAR(sx / sum / s->pixelWidth, 0.5, 0.12) << c.name;
    EXPECT_NEAR(sy / sum / s->pixelHeight, 0.5, 0.2) << c.name;
  }
}

TEST(GeneratedSprites, UnknownNameGivesAPlainSquare) {
  SpriteRef s = ContentLibrary::Sprite("no_such_picture");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "no_such_picture");
  ASSERT_EQ(s->pixels.size(), 4u);
  EXPECT_EQ(s->pixels[3], 255);
}

// Sounds ----------------------------------------------------------------------------------------
struct ClipCase {
  const char* name;
  float minSeconds, maxSeconds;
};
const ClipCase kClips[] = {
    {"throw", 0.1f, 0.6f},      {"coin", 0.15f, 0.8f},  {"death", 0.3f, 1.5f}, {"stage_up", 0.3f, 1.2f},
    {"resurrect", 0.5f, 2.5f},  {"click", 0.01f, 0.1f}, {"powerup", 0.2f, 1.2f},
};

class GeneratedClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(GeneratedClip, IsAudibleBoundedAndClickFree) {
  const ClipCase& c = GetParam();
  AudioClipRef clip = ContentLibrary::Clip(c.name);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name, c.name);
  EXPECT_EQ(clip->sampleRate, 44100);
  EXPECT_GE(clip->length(), c.minSeconds);
  EXPECT_LE(clip->length(), c.maxSeconds);
  double energy = 0;
  float peak = 0;
  for (float s : clip->samples) {
    ASSERT_TRUE(std::isfinite(s));
    energy += static_cast<double>(s) * s;
    peak = std::max(peak, std::fabs(s));
  }
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.2f) << "loud enough to hear";
  EXPECT_GT(std::sqrt(energy / clip->samples.size()), 0.01) << "not silent";
  // Starting and stopping at (near) zero: no click at either end.
  EXPECT_LT(std::fabs(clip->samples.front()), 0.02f);
  EXPECT_LT(std::fabs(clip->samples.back()), 0.02f);
  EXPECT_EQ(ContentLibrary::Clip(c.name), clip);
}

INSTANTIATE_TEST_SUITE_P(Content, GeneratedClip, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeneratedClips, ClipsDiffer) {
  for (const ClipCase& a : kClips)
    for (const ClipCase& b : kClips)
      if (&a < &b) {
        EXPECT_NE(ContentLibrary::Clip(a.name)->samples, ContentLibrary::Clip(b.name)->samples);
      }
}

TEST(GeneratedClips, UnknownNameGivesShortSilence) {
  AudioClipRef clip = ContentLibrary::Clip("no_such_sound");
  ASSERT_TRUE(clip);
  EXPECT_GT(clip->samples.size(), 0u);
  EXPECT_LT(clip->length(), 0.1f);
  for (float s : clip->samples) EXPECT_EQ(s, 0.0f);
}

TEST(MusicLoop, IsAQuietCalmLoop) {
  AudioClipRef music = ContentLibrary::Clip("music");
  ASSERT_TRUE(music);
  EXPECT_NEAR(music->length(), kMusicLoopSeconds, 0.01f);
  EXPECT_GE(music->length(), 8.0f);
  EXPECT_LE(music->length(), 16.0f);
  float peak = 0;
  double energy = 0;
  for (float s : music->samples) {
    ASSERT_TRUE(std::isfinite(s));
    peak = std::max(peak, std::fabs(s));
    energy += static_cast<double>(s) * s;
  }
  EXPECT_LE(peak, 0.5f) << "music sits under the effects";
  EXPECT_GT(std::sqrt(energy / music->samples.size()), 0.03) << "but is there";
  // Never silent for long: a pad, not notes with gaps.
  const std::size_t window = 4410;
  for (std::size_t start = 0; start + window <= music->samples.size(); start += window) {
    double e = 0;
    for (std::size_t i = start; i < start + window; ++i) e += music->samples[i] * music->samples[i];
    EXPECT_GT(std::sqrt(e / window), 0.01) << "at sample " << start;
  }
}

TEST(MusicLoop, EndsJoinSmoothly) {
  const auto& s = ContentLibrary::Clip("music")->samples;
  ASSERT_GT(s.size(), 1000u);
  // The jump from the last sample to the first is no bigger than steps inside the loop, and the
  // slope carries on across the seam as it would between neighbours.
  float maxStep = 0, maxCurve = 0;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    maxStep = std::max(maxStep, std::fabs(s[i] - s[i - 1]));
    maxCurve = std::max(maxCurve, std::fabs(s[i + 1] - 2 * s[i] + s[i - 1]));
  }
  const std::size_t n = s.size();
  EXPECT_LE(std::fabs(s[0] - s[n - 1]), maxStep);
  EXPECT_LE(std::fabs(s[0] - 2 * s[n - 1] + s[n - 2]), maxCurve * 1.01f);
  EXPECT_LE(std::fabs(s[1] - 2 * s[0] + s[n - 1]), maxCurve * 1.01f);
}
}  // namespace
