// Settings from a configuration file and the environment, merged under the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "TempFolder.h"
#include "server/ConfigFile.h"
#include "server/ServerOptions.h"

namespace flarewisp::server {
namespace {

using Args = std::vector<std::string>;

struct FakeEnvironment {
  std::map<std::string, std::string> values;
  std::function<const char*(const std::string&)> Lookup() const {
    return [this](const std::string& name) -> const char* {
      const auto it = values.find(name);
      return it == values.end() ? nullptr : it->second.c_str();
    };
  }
};

TEST(ConfigFile, TurnsSettingsIntoArguments) {
  struct Case {
    std::string text;
    Args expected;
  };
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {"# only a comment\n\n   \n", {}},
           {"listen = 0.0.0.0:443\n", {"--listen", "0.0.0.0:443"}},
           {"  db=sqlite:/var/lib/x.sqlite3  \r\n", {"--db", "sqlite:/var/lib/x.sqlite3"}},
           {"social-sandbox = yes\ninsert-rate = 0.5\n", {"--social-sandbox", "--insert-rate", "0.5"}},
           {"social-sandbox = false\n", {}},
           {"token-ttl = 60\ntoken-ttl = 120\n", {"--token-ttl", "60", "--token-ttl", "120"}},
       }) {
    std::string error;
    const auto args = ConfigFile::ParseText(c.text, "test.conf", error);
    ASSERT_TRUE(args) << c.text << ": " << error;
    EXPECT_EQ(*args, c.expected) << c.text;
  }
}

TEST(ConfigFile, NamesTheLineOfAMistake) {
  struct Case {
    std::string text;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"listen 127.0.0.1:1\n", "test.conf:1: expected name = value"},
           {"# ok\nport = 8443\n", "test.conf:2: unknown setting 'port'"},
           {"--listen = 127.0.0.1:1\n", "unknown setting '--listen'"},
           {"db =\n", "test.conf:1: db needs a value"},
           {"social-sandbox = maybe\n", "social-sandbox takes true or false"},
           {"help = true\n", "unknown setting 'help'"},
       }) {
    std::string error;
    EXPECT_FALSE(ConfigFile::ParseText(c.text, "test.conf", error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(ConfigFile, CommandLineBeatsEnvironmentBeatsFile) {
  test::TempFolder folder;
  const std::string conf = folder.File("server.conf");
  std::ofstream(conf) << "listen = 127.0.0.1:1001\ninsert-rate = 5\nthreads = 3\n";
  FakeEnvironment env;
  env.values = {{"FLAREWISP_SERVER_CONFIG", conf},
                {"FLAREWISP_SERVER_INSERT_RATE", "7"},
                {"FLAREWISP_SERVER_THREADS", "4"},
                {"FLAREWISP_SERVER_KEEP_ALIVE_REQUESTS", ""}};
  std::string error;
  const auto args = ConfigFile::Gather({"--threads", "5"}, env.Lookup(), error);
  ASSERT_TRUE(args) << error;
  const auto options = ParseServerOptions(*args, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->server.port, 1001);                       // file only
  EXPECT_DOUBLE_EQ(options->server.insertLimit.perSecond, 7);  // environment over file
  EXPECT_EQ(options->server.threads, 5);                       // command line over both
  EXPECT_EQ(options->server.keepAliveMaxRequests, ServerOptions{}.server.keepAliveMaxRequests);
}

TEST(ConfigFile, ConfigOnTheCommandLineReplacesTheEnvironmentsFile) {
  test::TempFolder folder;
  std::ofstream(folder.File("a.conf")) << "listen = 127.0.0.1:1001\n";
  std::ofstream(folder.File("b.conf")) << "listen = 127.0.0.1:1002\n";
  FakeEnvironment env;
  env.values = {{"FLAREWISP_SERVER_CONFIG", folder.File("a.conf")}};
  std::string error;
  const auto args = ConfigFile::Gather({"--config", folder.File("b.conf")}, env.Lookup(), error);
  ASSERT_TRUE(args) << error;
  EXPECT_EQ(*args, (Args{"--listen", "127.0.0.1:1002"}));
}

TEST(ConfigFile, KeepsTheDatabasePasswordOffTheCommandLine) {
  FakeEnvironment env;
  std::string error;
  EXPECT_FALSE(ConfigFile::Gather({"--db", "postgres://fw:secret@db/fw"}, env.Lookup(), error));
  EXPECT_NE(error.find("password off the command line"), std::string::npos);
  EXPECT_EQ(error.find("secret"), std::string::npos);
  for (const std::string url : {"postgres://fw@db:5432/fw", "postgresql://db/fw", "sqlite:/tmp/a:b@c"}) {
    EXPECT_TRUE(ConfigFile::Gather({"--db", url}, env.Lookup(), error)) << url << ": " << error;
  }
}

TEST(ConfigFile, ReadsAPasswordFileOnlyWhenOthersCannot) {
  test::TempFolder folder;
  const std::string path = folder.File("db-password");
  std::ofstream(path) << "s3cret value\nsecond line ignored\n";
  chmod(path.c_str(), 0600);
  std::string error;
  const auto password = ConfigFile::ReadPasswordFile(path, error);
  ASSERT_TRUE(password) << error;
  EXPECT_EQ(*password, "s3cret value");

  chmod(path.c_str(), 0640);
  EXPECT_FALSE(ConfigFile::ReadPasswordFile(path, error));
  EXPECT_NE(error.find("chmod 600"), std::string::npos);
  EXPECT_EQ(error.find("s3cret"), std::string::npos);
  EXPECT_FALSE(ConfigFile::ReadPasswordFile(folder.File("none"), error));
}

TEST(ConfigFile, EveryServiceOptionCanBeSetFromAFile) {
  // The options the help text lists, less those that are not settings of a running service.
  const std::set<std::string> notSettings = {"help",         "version",    "config",
                                             "seed-players", "verify-run", "print-submit-sql"};
  std::istringstream usage(ServerUsage());
  std::string line;
  std::set<std::string> listed;
  while (std::getline(usage, line)) {
    if (line.rfind("  --", 0) != 0) continue;
    const std::string name = line.substr(4, line.find_first_of(" \t", 4) - 4);
    if (!notSettings.count(name)) listed.insert(name);
  }
  const auto& names = ConfigFile::OptionNames();
  EXPECT_EQ(listed, std::set<std::string>(names.begin(), names.end()));
}

TEST(ConfigFile, TheShippedExampleIsValid) {
  std::string error;
  const auto args = ConfigFile::Read(std::string(FLAREWISP_SOURCE_DIR) + "/packaging/server.conf", error);
  ASSERT_TRUE(args) << error;
  EXPECT_TRUE(ParseServerOptions(*args, error)) << error;
}

}  // namespace
}  // namespace flarewisp::server
