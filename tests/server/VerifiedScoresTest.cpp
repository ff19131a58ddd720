// Verified scores against the real service over loopback: a score above the stored best stands
// only as far as its run, re-simulated by the service, reaches it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/RunRecord.h"
#include "server/Crypto.h"
#include "tests/server/ServiceHarness.h"
#include "tests/server/TempFolder.h"

namespace flarewisp::server::test {
namespace {

/// A run played by the simulator's bot, as the game would keep it, made once for the suite.
class VerifiedScoresTest : public ::testing::Test {
 protected:
  // Google Test calls this once before the first test of the suite, so the 45 seconds of bot play
  // are simulated a single time and shared by every test.
  static void SetUpTestSuite() {
    s_folder = new TempFolder();
    const std::string path = s_folder->File("run.fwrr");
    // Standard output is thrown away, while the simulator's errors still reach the test log.
    const std::string command =
        std::string(FLAREWISP_SIM_EXECUTABLE) + " --bot --seed 5 --seconds 45 --record-run '" + path + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s_run = bytes.str();
    std::string error;
    // The record is decoded from the very bytes that are uploaded, so s_run and s_record describe
    // one run: tests send the first and take expected scores and altered copies from the second.
    ASSERT_TRUE(DecodeRunRecord(s_run, s_record, error)) << error;
    // Keeps the later upload of the score minus 50 positive: the lowest score allowed here, 101,
    // still gives 51.
    ASSERT_GT(s_record.score, 100);
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }

  static ServiceHarness::Def Verified() {
    ServiceHarness::Def def;
    def.verifiedScores = true;
    return def;
  }

  /// Inserts `score` with `run` for `who`; returns the reply.
  httplib::Result Upload(const ServiceHarness& service, const Login& who, std::int64_t score, const std::string& run) {
    return service.InsertWithRun(who, score, run);
  }

  // Reads the store directly, so a reply's claim and the stored state are checked apart. An empty
  // optional means that the player has no record at all, which differs from a best of 0.
  static std::optional<std::int64_t> StoredBest(ServiceHarness& service, const Login& who) {
    const auto record = service.GetStore().FindPlayer(who.userID);
    return record ? std::optional<std::int64_t>(record->bestScore) : std::nullopt;
  }

  // The reply must have been checked before this call, since it is dereferenced here. A JSON body
  // without an "error" key gives an empty string, and a body that is not JSON throws.
  static std::string Error(const httplib::Result& r) { return nlohmann::json::parse(r->body).value("error", ""); }

  static TempFolder* s_folder;
  static std::string s_run;
  static RunRecord s_record;
};

TempFolder* VerifiedScoresTest::s_folder = nullptr;
std::string VerifiedScoresTest::s_run;
RunRecord VerifiedScoresTest::s_record;

TEST_F(VerifiedScoresTest, AnHonestUploadStoresTheScoreItsRunReaches) {
  ServiceHarness service(Verified());
  const Login who = service.SandboxLogin("Honest");
  const auto reply = Upload(service, who, s_record.score, s_run);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200) << reply->body;
  EXPECT_EQ(StoredBest(service, who), s_record.score);
  // A later death below the best changes only the games played, and needs no run.
  const auto lower = Upload(service, who, s_record.score - 50, "");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->status, 200) << lower->body;
  EXPECT_EQ(StoredBest(service, who), s_record.score);
  // Read after both uploads: the count is expected to be 1 because the lower score came without a
  // run to re-simulate.
  const auto metrics = service.Client()->Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("flarewisp_run_verifications_total{outcome=\"reached\"} 1"), std::string::npos)
      << metrics->body;
}

TEST_F(VerifiedScoresTest, RunsThatDoNotProveTheScoreAreRefusedAndNothingIsStored) {
  RunRecord touched = s_record;
  // The throws of the middle of the run go elsewhere.
  int moved = 0;
  // Starts a third of the way in, so the opening stays as played. The limit of 40 is tested per
  // frame, so a frame with two touches reached at 39 ends at 41.
  for (std::size_t f = touched.frames.size() / 3; f < touched.frames.size() && moved < 40; ++f)
    for (TapeTouch& t : touched.frames[f].touches) {
      // The remainder wraps the shifted position back below 17280: 12000 becomes 18400 and then
      // 1120.
      t.x = (t.x + 400 * 16) % (1080 * 16);
      ++moved;
    }
  // With no touch moved, the "changed" record would equal the honest one and its case would prove
  // nothing.
  ASSERT_GT(moved, 0);
  RunRecord otherVersion = s_record;
  // Only the version text differs; touches and score stay honest, so the refusal can come from the
  // version alone.
  otherVersion.gameVersion = "0.9.0";
  struct Case {
    const char* what;
    std::int64_t score;
    std::string run;
    const char* error;
  } cases[] = {
      {"a forged score", s_record.score + 500, s_run, "run does not reach the score"},
      {"a changed touch", s_record.score, EncodeRunRecord(touched), "run does not reach the score"},
      {"a record of another version", s_record.score, EncodeRunRecord(otherVersion), "run from another game version"},
      {"no run at all", s_record.score, "", "run is missing"},
      {"bytes that are no record", s_record.score, "not a record", "run is not a run record"},
  };
  ServiceHarness service(Verified());
  for (const Case& c : cases) {
    // Each case logs in a player of its own, so an earlier case cannot account for what the store
    // holds for this one.
    const Login who = service.SandboxLogin(std::string("Player ") + c.what);
    const auto reply = Upload(service, who, c.score, c.run);
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->status, 422) << c.what << ": " << reply->body;
    EXPECT_NE(Error(reply).find(c.error), std::string::npos) << c.what << ": " << reply->body;
    // Neither the login nor the refused upload may leave a player record behind.
    EXPECT_EQ(StoredBest(service, who), std::nullopt) << c.what;
  }
}

TEST_F(VerifiedScoresTest, AStolenRecordIsRefusedForAnotherPlayer) {
  ServiceHarness service(Verified());
  const Login owner = service.SandboxLogin("Owner");
  const Login thief = service.SandboxLogin("Thief");
  const auto first = Upload(service, owner, s_record.score, s_run);
  ASSERT_TRUE(first);
  // The run has to be accepted for its owner first. The second upload then sends the same bytes
  // and score, which have just passed, so only the change of player can explain its refusal.
  ASSERT_EQ(first->status, 200) << first->body;
  const auto stolen = Upload(service, thief, s_record.score, s_run);
  ASSERT_TRUE(stolen);
  EXPECT_EQ(stolen->status, 422) << stolen->body;
  EXPECT_EQ(Error(stolen), "run already used by another player");
  EXPECT_EQ(StoredBest(service, thief), std::nullopt);
}

TEST_F(VerifiedScoresTest, TheCommandLinePrintsTheScoreARecordReaches) {
  const std::string out = s_folder->File("score.txt");
  const std::string command =
      std::string(FLAREWISP_SERVER_EXECUTABLE) + " --verify-run '" + s_folder->File("run.fwrr") + "' >'" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  // Stays -1 if the output is missing or empty, and text that is no number gives 0; neither can
  // equal a score above 100.
  std::int64_t printed = -1;
  in >> printed;
  EXPECT_EQ(printed, s_record.score);
}

TEST_F(VerifiedScoresTest, AnyScoresTakesWhatIsSent) {
  ServiceHarness service;  // --scores any
  const Login who = service.SandboxLogin("Anyone");
  // No run is sent, so a stored 123456 shows that the default harness takes the number as it
  // comes.
  const auto reply = Upload(service, who, 123456, "");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200) << reply->body;
  EXPECT_EQ(StoredBest(service, who), 123456);
}

}  // namespace
}  // namespace flarewisp::server::test
