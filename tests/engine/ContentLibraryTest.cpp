// Generated content: every listed picture and sound exists, is well formed and usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/content/MusicLoop.h"
#include "engine/content/SoundEffects.h"
#include "engine/headless/HeadlessRuntime.h"
#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {
struct Coverage {
  double opaque = 0, transparent = 0, mean = 0;
  bool allWhite = true;
};
Coverage Measure(const Sprite& s) {
  Coverage c;
  const std::size_t n = static_cast<std::size_t>(s.pixelWidth) * s.pixelHeight;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char* p = &s.Pixels()[i * 4];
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
    {"glow_disc", 0.2, 0.6},    {"rounded_bar", 0.6, 0.95}, {"ring", 0.2, 0.5},         {"dot", 0.5, 0.8},
    {"panel", 0.8, 0.99},       {"switch_on", 0.5, 0.9},    {"switch_off", 0.25, 0.75}, {"icon_settings", 0.25, 0.6},
    {"icon_trophy", 0.15, 0.5}, {"icon_palette", 0.3, 0.7}, {"icon_play", 0.15, 0.4},   {"icon_heart", 0.25, 0.6},
    {"icon_close", 0.1, 0.4},   {"icon_lock", 0.25, 0.6},   {"icon_coin", 0.3, 0.6},    {"icon_gravity", 0.1, 0.5},
    {"icon_score", 0.1, 0.45},  {"icon_stamina", 0.1, 0.4}, {"icon_star", 0.15, 0.45},
};

class GeneratedSprite : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(GeneratedSprite, IsATintableAntiAliasedShape) {
  const SpriteCase& c = GetParam();
  SpriteRef s = ContentLibrary::Sprite(c.name);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, c.name);
  ASSERT_GT(s->pixelWidth, 8);
  ASSERT_GT(s->pixelHeight, 8);
  ASSERT_EQ(s->Pixels().size(), static_cast<std::size_t>(s->pixelWidth) * s->pixelHeight * 4);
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
    for (int x = 0; x < s->pixelWidth; ++x) EXPECT_LT(s->Pixels()[x * 4 + 3], 128) << c.name << " top row x=" << x;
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
        double a = s->Pixels()[(y * s->pixelWidth + x) * 4 + 3];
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
  ASSERT_EQ(s->Pixels().size(), 4u);
  EXPECT_EQ(s->Pixels()[3], 255);
}

// Sounds ----------------------------------------------------------------------------------------
struct ClipCase {
  const char* name;
  float minSeconds, maxSeconds;
};
const ClipCase kClips[] = {
    {"throw", 0.1f, 0.6f},    {"coin", 0.15f, 0.8f},       {"death", 0.3f, 1.5f},
    {"stage_up", 0.3f, 1.2f}, {"resurrect", 0.5f, 2.5f},   {"click", 0.01f, 0.1f},
    {"powerup", 0.2f, 1.2f},  {"powerup_end", 0.2f, 1.2f}, {"high_score", 0.5f, 2.0f},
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

const AudioClip& Music() { return *MadeClip(*ContentLibrary::Clip("music"), true); }

double Rms(const std::vector<float>& s) {
  double e = 0;
  for (float v : s) e += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(e / static_cast<double>(s.size()));
}

// Second-order high-pass (Butterworth, bilinear transform) at `hz`.
std::vector<float> HighPass(const std::vector<float>& x, double hz, int rate) {
  const double k = std::tan(3.14159265358979 * hz / rate), q = std::sqrt(0.5);
  const double norm = 1 / (1 + k / q + k * k);
  const double a0 = norm, a1 = -2 * norm, a2 = norm, b1 = 2 * (k * k - 1) * norm, b2 = (1 - k / q + k * k) * norm;
  std::vector<float> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double v = a0 * x[i] + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2;
    x2 = x1, x1 = x[i], y2 = y1, y1 = v;
    y[i] = static_cast<float>(v);
  }
  return y;
}

TEST(MusicLoop, IsMadeOnAWorkerThreadAndNamedAtOnce) {
  AudioClipRef asked = ContentLibrary::Clip("music");
  EXPECT_EQ(asked->name, "music");
  EXPECT_TRUE(asked->made.valid());
  EXPECT_EQ(ContentLibrary::Clip("music"), asked) << "made once";
  const AudioClip* made = MadeClip(*asked, true);
  EXPECT_EQ(MadeClip(*asked, false), made) << "once made, it is there without waiting";
}

TEST(MusicLoop, RunsFortyEightSecondsWithAMelodyOverAQuietPad) {
  const AudioClip& music = Music();
  EXPECT_NEAR(music.length(), kMusicLoopSeconds, 0.01f);
  EXPECT_GE(music.length(), 48.0f);
  float peak = 0;
  for (std::size_t i = 0; i < music.samples.size(); ++i) {
    float all = music.samples[i];
    ASSERT_TRUE(std::isfinite(all));
    for (const AudioLayer& l : music.layers) all += l.samples[i];
    peak = std::max(peak, std::fabs(all));
  }
  EXPECT_LE(peak, 0.5f) << "music sits under the effects, every layer playing";
  EXPECT_GT(Rms(music.samples), 0.03) << "but is there";
  // Phone speakers carry little below 500 Hz: the melody must be up there.
  const double above = Rms(HighPass(music.samples, 500, music.sampleRate));
  EXPECT_GT(20 * std::log10(above / Rms(music.samples)), -8.0);
  // Never silent for long: the pad holds under the tune.
  const std::size_t window = static_cast<std::size_t>(music.sampleRate / 10);
  for (std::size_t start = 0; start + window <= music.samples.size(); start += window) {
    double e = 0;
    for (std::size_t i = start; i < start + window; ++i) e += music.samples[i] * music.samples[i];
    EXPECT_GT(std::sqrt(e / window), 0.01) << "at sample " << start;
  }
}

TEST(MusicLoop, HasSilentLayersForTheGameToBringIn) {
  const AudioClip& music = Music();
  ASSERT_EQ(music.layers.size(), 2u);
  EXPECT_EQ(music.layers[0].name, "drums");
  EXPECT_EQ(music.layers[1].name, "arp");
  for (const AudioLayer& l : music.layers) {
    EXPECT_EQ(l.samples.size(), music.samples.size()) << l.name;
    EXPECT_EQ(l.gain, 0.0f) << l.name << " waits for the climb";
    EXPECT_GT(Rms(l.samples), 0.01) << l.name;
  }
}

TEST(MusicLoop, EndsJoinSmoothly) {
  const AudioClip& music = Music();
  std::vector<const std::vector<float>*> parts{&music.samples};
  for (const AudioLayer& l : music.layers) parts.push_back(&l.samples);
  for (const std::vector<float>* part : parts) {
    const auto& s = *part;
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
}

// The mix as the game plays it: coin at a tenth, a full throw at 0.75, death at full volume, the
// music at its player's volume (content/game.json) with every layer in.
double PlayedDb(const char* name, float volume) {
  return 20 * std::log10(volume * Rms(ContentLibrary::Clip(name)->samples));
}

TEST(SoundMix, PickupsAndThrowsSitAboveTheMusicAndDeathIsNotTheLoudest) {
  const AudioClip& music = Music();
  std::vector<float> top = music.samples;
  for (const AudioLayer& l : music.layers)
    for (std::size_t i = 0; i < top.size(); ++i) top[i] += l.samples[i];
  const double musicDb = 20 * std::log10(0.38 * Rms(top));
  EXPECT_GE(PlayedDb("coin", 0.1f), musicDb + 3);
  EXPECT_GE(PlayedDb("throw", 0.75f), musicDb + 3);
  // A short throw of a dim light plays at a quarter of full volume: still above the music.
  EXPECT_GE(PlayedDb("throw", 0.25f), musicDb);
  EXPECT_GE(PlayedDb("powerup", 0.6f), musicDb + 3);
  EXPECT_LE(PlayedDb("death", 1), PlayedDb("throw", 0.75f) + 3);
}

TEST(SoundMix, CoinsRiseASemitoneAStepOfTheirStreak) {
  AudioClipRef coin = ContentLibrary::Clip("coin");
  EXPECT_FLOAT_EQ(coin->streakWindow, 2.0f);
  ASSERT_EQ(coin->streak.size(), 12u);
  EXPECT_GT(coin->duck, 0.0f) << "a pickup ducks the music";
  // Zero crossings a second tell the pitch: each step is 2^(1/12) above the one before.
  auto crossings = [](const std::vector<float>& s) {
    int c = 0;
    for (std::size_t i = 1; i < s.size(); ++i) c += (s[i - 1] < 0) != (s[i] < 0);
    return static_cast<double>(c) / static_cast<double>(s.size());
  };
  const double base = crossings(coin->samples);
  for (std::size_t k = 0; k < coin->streak.size(); ++k) {
    EXPECT_EQ(coin->streak[k]->name, "coin");
    EXPECT_NEAR(crossings(coin->streak[k]->samples) / base, std::pow(2.0, (k + 1) / 12.0), 0.03) << "step " << k + 1;
  }
}
}  // namespace

namespace {
/// Keeps the clips it is asked to play.
struct ShotOutput : AudioOutput {
  std::vector<const AudioClip*> shots;
  void PlayOneShot(const AudioClip& clip, float) override { shots.push_back(&clip); }
  void StartLoop(const void*, const AudioClip&, float) override {}
  void StopLoop(const void*) override {}
};
}  // namespace

// What a page does: the sounds asked for while the scene is built are promises, made on their
// first play or ahead one at a time, and once made they are the sounds made at once anywhere
// else. The mode is the whole process's, so the test runs in a process of its own.
TEST(ContentLibraryTest, ASoundMadeOnFirstUseIsTheSoundMadeAtOnceAndPlaysAsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto child = [] {
    ContentLibrary::MakeSoundsOnFirstUse();
    const AudioClipRef coin = ContentLibrary::Clip("coin"), click = ContentLibrary::Clip("click");
    bool ok = coin->samples.empty() && coin->made.valid() && click->made.valid();
    ShotOutput out;
    HeadlessRuntime runtime;
    runtime.engine().SetAudioOutput(&out);
    auto& source = runtime.scene().CreateObject("Sounds").AddComponent<AudioSource>();
    source.PlayOneShot(coin);
    const AudioClipRef coinAtOnce = MakeSoundEffectNamed("coin");
    ok = ok && out.shots.size() == 1 && out.shots[0]->samples == coinAtOnce->samples &&
         out.shots[0]->streak.size() == coinAtOnce->streak.size();
    ok = ok && MadeClip(*click, /*wait=*/false) == nullptr;  // not played, not made ahead yet
    while (ContentLibrary::MakeOneSoundAhead()) {}
    const AudioClip* clickMade = MadeClip(*click, /*wait=*/false);
    ok = ok && clickMade && clickMade->samples == MakeSoundEffectNamed("click")->samples;
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
