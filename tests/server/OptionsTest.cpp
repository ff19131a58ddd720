/*
 * Feeds command lines to the server's option parser and compares the resulting settings, then
 * checks the listen address helpers on their own. A refused command line must give no options and
 * a message. The two parts meet in one rule: plain HTTP is accepted on loopback, while other
 * addresses need a certificate and its key.
 */
#include <gtest/gtest.h>

#include "server/ListenAddress.h"
#include "server/ServerOptions.h"

namespace flarewisp::server {
namespace {

// errorOut may be null; when given, it is overwritten on success as well.
std::optional<ServerOptions> Parse(std::vector<std::string> args, std::string* errorOut = nullptr) {
  std::string error;
  auto options = ParseServerOptions(args, error);
  if (errorOut) *errorOut = error;
  return options;
}

TEST(ServerOptions, ReadsTheGamesLocalServiceCommandLine) {
  const auto options = Parse({"--listen", "127.0.0.1:8443", "--tls-cert", "build/certs/server.crt", "--tls-key",
                              "build/certs/server.key", "--social-sandbox", "--db", "sqlite:/tmp/x.sqlite3"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->server.host, "127.0.0.1");
  EXPECT_EQ(options->server.port, 8443);
  EXPECT_EQ(options->server.tlsCertPath, "build/certs/server.crt");
  EXPECT_EQ(options->server.tlsKeyPath, "build/certs/server.key");
  EXPECT_TRUE(options->server.socialSandbox);
  EXPECT_EQ(options->storeUrl, "sqlite:/tmp/x.sqlite3");
}

TEST(ServerOptions, DefaultsToLoopbackWithoutSandbox) {
  const auto options = Parse({});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->server.host, "127.0.0.1");
  EXPECT_FALSE(options->server.socialSandbox);
  EXPECT_TRUE(options->storeUrl.empty());
  // The insert limit is on by default; a rate of 0 would fail here.
  EXPECT_GT(options->server.insertLimit.perSecond, 0);
}

TEST(ServerOptions, ReadsLimitsAndTimeouts) {
  // Each number differs from the rest, so an option stored in the wrong field shows up.
  const auto options = Parse({"--insert-rate",
                              "1000",
                              "--insert-burst",
                              "50",
                              "--read-timeout",
                              "250",
                              "--write-timeout",
                              "300",
                              "--threads",
                              "4",
                              "--token-ttl",
                              "60",
                              "--seed-players",
                              "10",
                              "--store-threads",
                              "12",
                              "--keep-alive-timeout",
                              "30",
                              "--insert-address-rate",
                              "500",
                              "--insert-address-burst",
                              "900",
                              "--run-rate",
                              "0.5",
                              "--run-burst",
                              "8"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->server.insertLimit.perSecond, 1000);
  EXPECT_EQ(options->server.insertLimit.burst, 50);
  // count() is the bare number in the field's own unit, so the option's number must arrive
  // unscaled.
  EXPECT_EQ(options->server.readTimeout.count(), 250);
  EXPECT_EQ(options->server.writeTimeout.count(), 300);
  EXPECT_EQ(options->server.threads, 4);
  EXPECT_EQ(options->server.storeThreads, 12);
  EXPECT_EQ(options->server.keepAliveTimeout.count(), 30);
  EXPECT_EQ(options->server.insertAddressLimit.perSecond, 500);
  EXPECT_EQ(options->server.insertAddressLimit.burst, 900);
  // One half is exact in binary floating point, so an exact comparison works; it means one run
  // every two seconds.
  EXPECT_EQ(options->server.runLimit.perSecond, 0.5);
  EXPECT_EQ(options->server.runLimit.burst, 8);
  EXPECT_EQ(options->tokenLifetime.count(), 60);
  EXPECT_EQ(options->seedPlayers, 10);
}

TEST(ServerOptions, HelpShowsTheDatabaseAddressWithoutAPasswordField) {
  const std::string help = ServerUsage();
  // The address is shown without a password, since one given on the command line could be seen in
  // the process list; PGPASSWORD is named in its place.
  EXPECT_NE(help.find("postgres://user@host:port/db"), std::string::npos) << help;
  EXPECT_EQ(help.find("password@"), std::string::npos) << help;
  EXPECT_EQ(help.find(":password"), std::string::npos) << help;
  EXPECT_NE(help.find("PGPASSWORD"), std::string::npos) << help;
}

TEST(ServerOptions, RefusesBadOptions) {
  // 70000 is past 65535, the highest port. A certificate or a key alone is refused, as TLS needs
  // both.
  const std::vector<std::vector<std::string>> cases = {
      {"--listen"},
      {"--listen", "127.0.0.1"},
      {"--listen", "127.0.0.1:70000"},
      {"--listen", "0.0.0.0:8443"},  // plain HTTP off loopback
      {"--listen", "192.168.1.2:8443"},
      {"--tls-cert", "a.crt"},  // without its key
      {"--tls-key", "a.key"},
      {"--insert-rate", "-1"},
      {"--insert-rate", "fast"},
      {"--read-timeout", "0"},
      {"--threads", "many"},
      {"--db", ""},
      {"--frobnicate"},
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
  // The same open address passes once both certificate and key are given, so it was the plain HTTP
  // that got it refused.
  EXPECT_TRUE(Parse({"--listen", "0.0.0.0:8443", "--tls-cert", "a.crt", "--tls-key", "a.key"}));
}

TEST(ListenAddress, ParsesHostsPortsAndBracketedIpv6) {
  EXPECT_EQ(ParseListenAddress("localhost:80")->host, "localhost");
  EXPECT_EQ(ParseListenAddress("[::1]:8443")->host, "::1");
  EXPECT_EQ(ParseListenAddress("[::1]:8443")->port, 8443);
  // Port 0 is valid; binding to it lets the system pick a free port.
  EXPECT_EQ(ParseListenAddress("127.0.0.1:0")->port, 0);
  // ::1:80 is refused because, without brackets, the port cannot be told from the address.
  for (const char* bad : {"", ":80", "host:", "::1:80", "[::1]80", "host:port", "host:-1"}) {
    EXPECT_FALSE(ParseListenAddress(bad)) << bad;
  }
}

TEST(ListenAddress, KnowsLoopbackHosts) {
  for (const char* host : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"0.0.0.0", "::", "10.0.0.1", "128.0.0.1", "example.org", "localhost.example.org"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

}  // namespace
}  // namespace flarewisp::server
