/*
 * Tests the sandbox tokens, the encoding and HMAC helpers, and the file that holds the token
 * secret. The token tests issue with one object and verify with the same one, then change the
 * token, the secret or the clock and expect a refusal. The file tests write a secret with a chosen
 * mode and content into a temporary folder and check whether the loader takes it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "TempFolder.h"
#include "server/Crypto.h"
#include "server/SandboxTokens.h"
#include "server/TokenSecret.h"

namespace flarewisp::server {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSecret = "0123456789abcdef0123456789abcdef";

TEST(SandboxTokens, IssuedTokenProvesItsUser) {
  const SandboxTokens tokens(kSecret, 1h);
  const auto identity = tokens.Verify(tokens.Issue({"1234", "Zoë"}));
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->userID, "1234");
  EXPECT_EQ(identity->name, "Zoë");
}

TEST(SandboxTokens, RefusesForgedTamperedAndForeignTokens) {
  const SandboxTokens tokens(kSecret, 1h);
  const SandboxTokens other("another-secret-another-secret-xx", 1h);
  const std::string good = tokens.Issue({"1234", "Alice"});

  std::string flipped = good;
  // Picks B when the character is already A, so the token is sure to differ from the good one.
  flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
  // Same signature over claims for another user.
  const std::string forgedClaims =
      "fw1." + Base64UrlEncode(R"({"sub":"9999","name":"Eve","exp":99999999999})") + good.substr(good.rfind('.'));
  // The broken shapes come first, then tokens that look right but do not match their signature.
  // The forged claims carry an expiry far in the future, so age cannot be what refuses them.
  const std::string cases[] = {"",
                               "fw1.",
                               "fw1..",
                               "garbage",
                               good + "x",
                               good.substr(0, good.size() - 1),
                               flipped,
                               forgedClaims,
                               other.Issue({"1234", "Alice"}),
                               std::string(5000, 'a')};
  for (const auto& token : cases) EXPECT_FALSE(tokens.Verify(token)) << token;
}

TEST(SandboxTokens, ExpireAfterTheirLifetime) {
  auto now = std::chrono::system_clock::now();
  // The clock reads the local variable by reference, so moving now ages the token without any
  // waiting. At 59 s of 60 it still passes, and at 61 s it does not.
  const SandboxTokens tokens(kSecret, 60s, [&] { return now; });
  const std::string token = tokens.Issue({"1234", "Alice"});
  now += 59s;
  EXPECT_TRUE(tokens.Verify(token));
  now += 2s;
  EXPECT_FALSE(tokens.Verify(token));
}

TEST(SandboxTokens, SameNameGivesSameNumericId) {
  const std::string alice = SandboxTokens::UserIDForName("Alice");
  EXPECT_EQ(alice, SandboxTokens::UserIDForName("Alice"));
  // Names are compared with their case: "Alice" and "alice" are two players.
  EXPECT_NE(alice, SandboxTokens::UserIDForName("alice"));
  EXPECT_EQ(alice.size(), 16u);
  EXPECT_EQ(alice.find_first_not_of("0123456789"), std::string::npos);
}

TEST(Base64Url, RoundTripsEveryLengthAndRejectsJunk) {
  std::string bytes;
  // Runs through lengths 0 to 39, so each remainder of a division by three comes up, and with it
  // each form the last group can take. Multiplying by 37 also brings in bytes above 127.
  for (int i = 0; i < 40; ++i) {
    std::string decoded;
    ASSERT_TRUE(Base64UrlDecode(Base64UrlEncode(bytes), decoded));
    EXPECT_EQ(decoded, bytes);
    bytes.push_back(static_cast<char>(i * 37));
  }
  std::string out;
  // One character holds six bits, too few for a byte. The next two lines use padding and a
  // character of the ordinary Base64 alphabet, both refused here.
  EXPECT_FALSE(Base64UrlDecode("a", out));
  EXPECT_FALSE(Base64UrlDecode("ab=", out));
  EXPECT_FALSE(Base64UrlDecode("ab+c", out));
  // Two characters hold 12 bits for one byte. "b" is 27, or 011011, and its last four bits, 1011,
  // would be lost, so two texts could decode to the same byte.
  EXPECT_FALSE(Base64UrlDecode("ab", out));  // "b" leaves non-zero bits
}

TEST(HmacSha256, MatchesTheRfc4231Vector) {
  // RFC 4231 test case 2.
  const Sha256Digest mac = HmacSha256("Jefe", "what do ya want for nothing?");
  EXPECT_EQ(HexEncode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size())),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(TokenSecretFile, IsCreatedOwnerOnlyAndReadBackUnchanged) {
  test::TempFolder folder;
  const std::string path = folder.File("secret");
  const std::string first = LoadOrCreateTokenSecret(path);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_GE(first.size(), 32u);
  // The second call must read the file and not make a new secret, since tokens issued under the
  // old one would then be refused.
  EXPECT_EQ(LoadOrCreateTokenSecret(path), first);
}

TEST(TokenSecretFile, RefusesFilesOthersCanReadOrTooShortSecrets) {
  test::TempFolder folder;
  const std::string open = folder.File("open");
  std::ofstream(open) << std::string(64, 'k');
  // The mode of a new file depends on the umask, so it is set outright.
  chmod(open.c_str(), 0644);
  EXPECT_THROW(LoadOrCreateTokenSecret(open), std::runtime_error);

  const std::string shortOne = folder.File("short");
  std::ofstream(shortOne) << "tiny";
  // The mode is right here, which leaves the content as the reason for the refusal.
  chmod(shortOne.c_str(), 0600);
  EXPECT_THROW(LoadOrCreateTokenSecret(shortOne), std::runtime_error);

  // The loader does not create a missing parent folder.
  EXPECT_THROW(LoadOrCreateTokenSecret(folder.File("missing-dir/secret")), std::runtime_error);
}

TEST(TokenSecretFile, RefusesGuessableSecrets) {
  test::TempFolder folder;
  const std::string guessable[] = {
      std::string(64, '0'),  // all zero
      std::string(64, 'k'),
      "abababababababababababababababababababababababab",
      "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",  // a short piece repeated
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",  // almost one character
  };
  // Each secret is longer than 32 characters and its file is owner-only, so neither length nor
  // mode explains the refusal. The function is asked first, then the loader, to show that the
  // loader applies the same rule.
  for (const std::string& secret : guessable) {
    EXPECT_FALSE(IsStrongTokenSecret(secret)) << secret;
    const std::string path = folder.File("weak");
    std::ofstream(path, std::ios::trunc) << secret << "\n";
    chmod(path.c_str(), 0600);
    EXPECT_THROW(LoadOrCreateTokenSecret(path), std::runtime_error) << secret;
  }
  // What the service writes itself, and what `openssl rand -hex 32` gives, pass.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(IsStrongTokenSecret(HexEncode(RandomBytes(32))));
  // The service tests sign their tokens with this readable secret, so the check must let it
  // through.
  EXPECT_TRUE(IsStrongTokenSecret("test-secret-0123456789abcdef0123456789"));
}

}  // namespace
}  // namespace flarewisp::server
