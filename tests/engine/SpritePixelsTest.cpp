// Pictures made on first use: drawn once, by whoever asks first, and the same for everyone.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/content/SpriteCanvas.h"
#include "platform/Drawing2D.h"

namespace {
/// A 4×2 picture whose alpha counts how often its field was evaluated.
SpriteRef Counted(std::shared_ptr<std::atomic<int>> calls) {
  // The field is evaluated once per pixel, so drawing the picture adds 8 to the counter. The right
  // half, where x is positive, is opaque.
  return MakeAlphaSprite("counted", 4, 2, [calls](Vector2 p) {
    ++*calls;
    return p.x > 0 ? 1.0f : 0.0f;
  });
}

// The pending list is shared by the whole process, so pictures left by other tests are drawn
// first; otherwise they would be taken ahead of this test's own.
void DrainPending() {
  while (Sprite::MakeOnePending()) {}
}
}  // namespace

TEST(SpritePixels, AreDrawnOnlyWhenFirstAskedForAndThenOnceForEveryThread) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  SpriteRef s = Counted(calls);
  EXPECT_EQ(*calls, 0) << "nothing is drawn before it is asked for";
  EXPECT_FALSE(s->PixelsMade());
  EXPECT_EQ(s->pixelWidth, 4);
  EXPECT_EQ(s->pixelHeight, 2);

  std::vector<const unsigned char*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes its own slot of a vector that never grows, so the slots need no lock. Equal
  // pointers then show that all threads got the same buffer.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = s->Pixels().data(); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(*calls, 8) << "one evaluation per pixel, whoever asked";
  for (const unsigned char* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_TRUE(s->PixelsMade());

  // Four bytes per pixel, white with the field's value as alpha: each row is two transparent
  // pixels followed by two opaque ones.
  const std::vector<unsigned char> expected = {255, 255, 255, 0,   255, 255, 255, 0,   255, 255, 255,
                                               255, 255, 255, 255, 255, 255, 255, 255, 0,   255, 255,
                                               255, 0,   255, 255, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(s->Pixels(), expected);
}

// Copies share the drawn pixels even when the copy is made first, while fields such as the border
// stay separate. One drawing serves them all, so the counter stays at 8.
TEST(SpritePixels, AreSharedByCopiesMadeBeforeOrAfterTheyAreDrawn) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  SpriteRef s = Counted(calls);
  Sprite before = *s;
  before.borderLeft = 1;
  EXPECT_EQ(before.Pixels().size(), 4u * 2 * 4);
  EXPECT_TRUE(s->PixelsMade()) << "drawn through the copy";
  Sprite after = *s;
  EXPECT_EQ(after.Pixels(), s->Pixels());
  EXPECT_EQ(*calls, 8);
}

// Three of the four pictures are drawn, 8 evaluations each, giving 24. The released one costs
// nothing, as waiting to be drawn does not keep it alive.
TEST(SpritePixels, MadeAheadAreTheOnesNobodyAskedForOldestFirst) {
  DrainPending();
  auto calls = std::make_shared<std::atomic<int>>(0);
  SpriteRef first = Counted(calls);
  SpriteRef asked = Counted(calls);
  SpriteRef gone = Counted(calls);
  SpriteRef last = Counted(calls);
  asked->Pixels();
  gone.reset();
  EXPECT_EQ(*calls, 8);

  EXPECT_TRUE(Sprite::MakeOnePending());
  EXPECT_TRUE(first->PixelsMade());
  EXPECT_FALSE(last->PixelsMade());
  EXPECT_TRUE(Sprite::MakeOnePending()) << "the one asked for and the one gone are passed over";
  EXPECT_TRUE(last->PixelsMade());
  EXPECT_FALSE(Sprite::MakeOnePending());
  EXPECT_EQ(*calls, 24);
}

// A sprite whose pixels are filled in directly counts as made and needs no drawing function.
TEST(SpritePixels, OfAPictureMadeAtOnceAreItsOwn) {
  Sprite s;
  s.pixelWidth = s.pixelHeight = 1;
  s.pixels = {1, 2, 3, 4};
  EXPECT_TRUE(s.PixelsMade());
  EXPECT_EQ(s.Pixels(), s.pixels);
}
