// The run record's format: what is written is read back, what is malformed is refused with a
// reason, and a long run stays small.
#include <gtest/gtest.h>
#include <zlib.h>

#include "core/Random.h"
#include "game/RunRecord.h"

namespace {

// Gives each field that ExpectSame compares a distinct value, so an encoder or decoder that swaps
// two of them fails the round trip. The malformed cases edit copies of this record, so it has to
// stay acceptable as built: each case should be refused for its own change only.
RunRecord Sample() {
  RunRecord r;
  r.gameVersion = "1.2.3";
  r.contentVersion = 0x0123456789abcdefull;
  r.fixedStep = 0.02f;
  r.maxFrameTime = 1.0f / 3.0f;
  r.screenWidth = 1080;
  r.screenHeight = 2340;
  // The top bit is set, so this seed does not fit a signed 64-bit integer and reads back equal
  // only if all 64 bits are kept.
  r.levelSeed = 0xfedcba9876543210ull;
  r.levelDraws = 3;
  r.globalSeed = 42;
  r.globalDraws = 7;
  r.adMode = 1;
  r.adFillDelay = 2.5;
  r.adFailureRate = 0.25;
  r.startHighScore = 900;
  r.startCoins = 12;
  r.startGamesPlayed = 30;
  r.score = 1234;
  auto frame = [](std::uint32_t ticks, bool paused = false) {
    TapeFrame f;
    f.ticks = ticks;
    f.paused = paused;
    return f;
  };
  TapeFrame a = frame(167);
  // Touch positions need not lie on the screen: -5 is negative and 1 << 20 = 1048576 is far beyond
  // the width of 1080 * 16 = 17280. Both have to survive the round trip unclamped.
  a.touches = {{TapeTouch::Kind::Down, 0, 540 * 16, 300 * 16}, {TapeTouch::Kind::Move, 1, -5, 1 << 20}};
  TapeFrame b = frame(166, true);
  TapeFrame c = frame(330);
  c.keys = {"back", "confirm"};
  c.ads = {static_cast<std::uint8_t>(AdResult::Finished)};
  c.touches = {{TapeTouch::Kind::Up, 0, 0, 0}, {TapeTouch::Kind::Cancel, 1, 0, 0}};
  // The order matters, because the unknown ad outcome case overwrites the ads of frames[2], which
  // is c. The last frame has zero ticks and no events.
  r.frames = {a, b, c, frame(0)};
  return r;
}

// Compares field by field so that a failure names the field. A field added to RunRecord has to be
// added here too, or its loss goes unnoticed. Floats are compared exactly, since the format must
// not round them.
void ExpectSame(const RunRecord& a, const RunRecord& b) {
  EXPECT_EQ(a.gameVersion, b.gameVersion);
  EXPECT_EQ(a.contentVersion, b.contentVersion);
  EXPECT_EQ(a.fixedStep, b.fixedStep);
  EXPECT_EQ(a.maxFrameTime, b.maxFrameTime);
  EXPECT_EQ(a.screenWidth, b.screenWidth);
  EXPECT_EQ(a.screenHeight, b.screenHeight);
  EXPECT_EQ(a.levelSeed, b.levelSeed);
  EXPECT_EQ(a.levelDraws, b.levelDraws);
  EXPECT_EQ(a.globalSeed, b.globalSeed);
  EXPECT_EQ(a.globalDraws, b.globalDraws);
  EXPECT_EQ(a.adMode, b.adMode);
  EXPECT_EQ(a.adFillDelay, b.adFillDelay);
  EXPECT_EQ(a.adFailureRate, b.adFailureRate);
  EXPECT_EQ(a.startHighScore, b.startHighScore);
  EXPECT_EQ(a.startCoins, b.startCoins);
  EXPECT_EQ(a.startGamesPlayed, b.startGamesPlayed);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.frames, b.frames);
}

TEST(RunRecord, EveryFieldAndFrameIsReadBackAsWritten) {
  const RunRecord written = Sample();
  RunRecord read;
  std::string error;
  ASSERT_TRUE(DecodeRunRecord(EncodeRunRecord(written), read, error)) << error;
  ExpectSame(written, read);
}

/// A record's body compressed as the writer does, after the magic and a format byte.
std::string Wrap(const std::string& body, std::uint8_t format = RunRecord::kFormat) {
  // compressBound gives the worst-case size, so compress2 cannot run out of room. It takes size as
  // the capacity and leaves the real length in it, which the resize then uses.
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
            static_cast<uLong>(body.size()), 9);
  out.resize(size);
  // Four magic bytes and one format byte make a five-byte prefix, the same five that Body skips.
  return std::string("FWRR") + static_cast<char>(format) + out;
}

/// The inflated body of an encoded record.
std::string Body(const std::string& encoded) {
  // uncompress needs its whole output buffer up front, so this helper suits only bodies of up to 1
  // MiB, such as that of Sample().
  std::string body(1 << 20, '\0');
  uLongf size = static_cast<uLongf>(body.size());
  uncompress(reinterpret_cast<Bytef*>(body.data()), &size, reinterpret_cast<const Bytef*>(encoded.data() + 5),
             static_cast<uLong>(encoded.size() - 5));
  body.resize(size);
  return body;
}

TEST(RunRecord, MalformedRecordsAreRefusedWithAReason) {
  // Cases are made in two ways: by damaging the bytes of a good record, and by encoding a record
  // with one bad field. The second way relies on EncodeRunRecord writing such values out, leaving
  // the refusal to the decoder.
  const std::string good = EncodeRunRecord(Sample());
  const std::string body = Body(good);
  RunRecord screenless = Sample();
  screenless.screenWidth = 4;
  RunRecord negative = Sample();
  negative.score = -1;
  RunRecord tooManyDraws = Sample();
  tooManyDraws.globalDraws = RunRecord::kMaxDraws + 1;
  RunRecord badStep = Sample();
  badStep.fixedStep = 0;
  RunRecord badAd = Sample();
  badAd.frames[2].ads = {7};
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "not a run record"},
      {"other magic", "PNG\x0d" + good.substr(4), "not a run record"},
      {"other format", Wrap(body, 9), "another format"},
      {"cut short stream", good.substr(0, good.size() - 6), "broken"},
      {"cut short body", Wrap(body.substr(0, body.size() - 3)), "ends inside a frame"},
      {"header only", Wrap(body.substr(0, 10)), "cut short"},
      {"trailing bytes", Wrap(body + "x"), "trailing bytes"},
      {"bytes after the stream", good + "x", "broken"},
      {"tiny screen", EncodeRunRecord(screenless), "screen"},
      {"negative score", EncodeRunRecord(negative), "scores"},
      {"endless draws", EncodeRunRecord(tooManyDraws), "draws"},
      {"no physics step", EncodeRunRecord(badStep), "step"},
      {"unknown ad outcome", EncodeRunRecord(badAd), "ad outcome"},
      {"too large", std::string(RunRecord::kMaxBytes + 1, 'x'), "too large"},
      // Highly compressible garbage: inflating it must stop at the limit, not fill the memory.
      {"inflation bomb", Wrap(std::string(40 * 1024 * 1024, '\0')), "broken"},
  };
  // Each case gets a fresh error string, so a reason left by the previous case cannot satisfy the
  // search.
  for (const Case& c : cases) {
    RunRecord out;
    std::string error;
    EXPECT_FALSE(DecodeRunRecord(c.bytes, out, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(RunRecord, TenMinutesOfJitteryFramesAndBusyFingersFitIn64KiB) {
  // A desktop's frame times wander around 1/60 s; a player throws about once a second.
  RunRecord r = Sample();
  r.frames.clear();
  // A fixed seed keeps the noise, and with it the encoded size, the same on every run.
  Random noise(7);
  for (int f = 0; f < 60 * 600; ++f) {
    TapeFrame frame;
    // About 167 ticks over 60 * 600 = 36000 frames makes some 6 million ticks, which
    // SimulatedSeconds() has to report as 600 within 1.
    frame.ticks = static_cast<std::uint32_t>(167 + noise.Next(-9, 9));
    // Each 60 frames hold one throw: down at 0, moves at 1 to 7, up at 8, then 51 frames without
    // touches. That makes 9 * 600 = 5400 touch events in all.
    const int inThrow = f % 60;
    if (inThrow == 0)
      frame.touches.push_back({TapeTouch::Kind::Down, 0, noise.Next(0, 1080 * 16), noise.Next(0, 1920 * 16)});
    if (inThrow > 0 && inThrow < 8)
      frame.touches.push_back({TapeTouch::Kind::Move, 0, noise.Next(0, 1080 * 16), noise.Next(0, 1920 * 16)});
    if (inThrow == 8) frame.touches.push_back({TapeTouch::Kind::Up, 0, 0, 0});
    r.frames.push_back(frame);
  }
  const std::string bytes = EncodeRunRecord(r);
  // 65536 bytes for 36000 frames leaves about 1.8 bytes a frame, touches included.
  EXPECT_LE(bytes.size(), 64u * 1024u);
  RunRecord back;
  std::string error;
  ASSERT_TRUE(DecodeRunRecord(bytes, back, error)) << error;
  EXPECT_EQ(back.frames, r.frames);
  EXPECT_NEAR(back.SimulatedSeconds(), 600, 1);
}

}  // namespace
