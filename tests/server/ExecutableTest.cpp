// The flarewisp-server executable as the game's run command starts it: options, secret file,
// HTTPS, a clean stop on SIGTERM, and the data still there after a restart of the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "TempFolder.h"
#include "TlsConnection.h"

namespace flarewisp::server {
namespace {

using nlohmann::json;

/// A running flarewisp-server child with its stderr in a file.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& args, const std::string& logPath) : _logPath(logPath) {
    _pid = fork();
    if (_pid == 0) {
      const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, STDERR_FILENO);
      std::vector<char*> argv;
      static std::string program = FLAREWISP_SERVER_EXECUTABLE;
      argv.push_back(program.data());
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ServerProcess() {
    if (_pid > 0) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
  }

  /// The port from the "listening" log line; 0 when the process never got there.
  int WaitForPort() {
    const std::regex listening(R"re("detail":"https://127\.0\.0\.1:(\d+))re");
    for (int attempt = 0; attempt < 200; ++attempt) {
      std::smatch match;
      const std::string log = Log();
      if (std::regex_search(log, match, listening)) return std::stoi(match[1]);
      int status = 0;
      if (waitpid(_pid, &status, WNOHANG) == _pid) {
        _pid = -1;
        return 0;
      }
      usleep(50 * 1000);
    }
    return 0;
  }

  /// Sends `signal` to the process.
  void Signal(int signal) const { kill(_pid, signal); }

  /// Waits (bounded) until the log holds `text`.
  bool WaitForLog(const std::string& text) const {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (Log().find(text) != std::string::npos) return true;
      usleep(25 * 1000);
    }
    return false;
  }

  /// Sends SIGTERM and returns the exit status (-1 if it did not exit normally).
  int Terminate() {
    kill(_pid, SIGTERM);
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Log() const {
    std::ifstream in(_logPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  pid_t _pid = -1;
  std::string _logPath;
};

std::unique_ptr<httplib::Client> ClientFor(int port) {
  auto client = std::make_unique<httplib::Client>("https://127.0.0.1:" + std::to_string(port));
  client->set_ca_cert_path((test::TestCertificates() + "/ca.crt").c_str());
  client->enable_server_certificate_verification(true);
  client->set_connection_timeout(5);
  client->set_read_timeout(10);
  return client;
}

TEST(Executable, ServesTheGameOverHttpsAndKeepsDataAcrossARestart) {
  test::TempFolder folder;
  const std::string secretFile = folder.File("token-secret");
  const std::vector<std::string> args = {"--listen",
                                         "127.0.0.1:0",
                                         "--tls-cert",
                                         test::TestCertificates() + "/server.crt",
                                         "--tls-key",
                                         test::TestCertificates() + "/server.key",
                                         "--social-sandbox",
                                         "--db",
                                         "sqlite:" + folder.File("lb.sqlite3"),
                                         "--token-secret-file",
                                         secretFile,
                                         "--scores",
                                         "any"};
  std::string userID;
  std::string token;
  {
    ServerProcess server(args, folder.File("first.log"));
    const int port = server.WaitForPort();
    ASSERT_GT(port, 0) << server.Log();
    auto client = ClientFor(port);
    const auto login = client->Post("/graph/sandbox/login", "name=Process+Player", "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 200);
    const json reply = json::parse(login->body);
    userID = reply["userID"];
    token = reply["accessToken"];
    const auto insert =
        client->Post("/flare_wisp/api/insert.php",
                     "userID=" + userID + "&userName=Process+Player&bestScore=987,6&gamesPlayed=3&accessToken=" + token,
                     "application/x-www-form-urlencoded");
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->status, 200) << insert->body;
    EXPECT_EQ(server.Terminate(), 0);

    struct stat info {};
    ASSERT_EQ(stat(secretFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string secret;
    std::ifstream(secretFile) >> secret;
    ASSERT_FALSE(secret.empty());
    const std::string log = server.Log();
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
  }
  {
    // Same secret file, so the earlier token still proves the player.
    ServerProcess server(args, folder.File("second.log"));
    const int port = server.WaitForPort();
    ASSERT_GT(port, 0) << server.Log();
    const auto info =
        ClientFor(port)->Post("/flare_wisp/api/getUserInfo.php", "userID=" + userID + "&accessToken=" + token,
                              "application/x-www-form-urlencoded");
    ASSERT_TRUE(info);
    ASSERT_EQ(info->status, 200) << info->body;
    const json data = json::parse(info->body)["data"];
    EXPECT_EQ(data["userName"], "Process Player");
    EXPECT_EQ(data["bestScore"], 987);
    EXPECT_EQ(data["gamesPlayed"], 3);
    EXPECT_EQ(server.Terminate(), 0);
  }
}

TEST(Executable, SighupLoadsARenewedCertificateWithoutDroppingConnections) {
  test::TempFolder folder;
  const std::string renewed = folder.File("renewed");
  ASSERT_EQ(
      std::system(("bash '" FLAREWISP_SOURCE_DIR "/tools/make-local-certs.sh' '" + renewed + "' 2>/dev/null").c_str()),
      0);
  const std::string cert = folder.File("server.crt");
  const std::string key = folder.File("server.key");
  const auto install = [&](const std::string& from) {
    std::filesystem::copy_file(from + "/server.crt", cert, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(from + "/server.key", key, std::filesystem::copy_options::overwrite_existing);
  };
  install(test::TestCertificates());
  ServerProcess server({"--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", key, "--db",
                        "sqlite:" + folder.File("lb.sqlite3"), "--token-secret-file", folder.File("secret")},
                       folder.File("server.log"));
  const int port = server.WaitForPort();
  ASSERT_GT(port, 0) << server.Log();
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";

  test::TlsConnection before(port);
  ASSERT_TRUE(before.Connected());
  EXPECT_EQ(before.Fingerprint(), test::CertificateFingerprint(test::TestCertificates() + "/server.crt"));
  EXPECT_EQ(before.Exchange(request).substr(0, 12), "HTTP/1.1 200");

  // A broken file is refused and the old certificate stays in use.
  std::ofstream(cert, std::ios::trunc) << "not a certificate";
  server.Signal(SIGHUP);
  ASSERT_TRUE(server.WaitForLog("TLS reload failed")) << server.Log();
  EXPECT_EQ(test::TlsConnection(port).Fingerprint(), before.Fingerprint());

  install(renewed);
  server.Signal(SIGHUP);
  ASSERT_TRUE(server.WaitForLog("tls_reloaded")) << server.Log();
  test::TlsConnection after(port);
  ASSERT_TRUE(after.Connected());
  EXPECT_EQ(after.Fingerprint(), test::CertificateFingerprint(renewed + "/server.crt"));
  EXPECT_NE(after.Fingerprint(), before.Fingerprint());
  EXPECT_EQ(after.Exchange(request).substr(0, 12), "HTTP/1.1 200");
  // The connection opened before the reload is still served.
  EXPECT_EQ(before.Exchange(request).substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(Executable, RefusesPlainHttpOffLoopbackAndBadOptions) {
  test::TempFolder folder;
  // Mistakes in the arguments are told to the person typing them; failures once running are
  // JSON log lines like every other.
  const std::string usage = "flarewisp-server: ";
  const std::string logged = R"("event":"error")";
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {{"--listen", "0.0.0.0:0", "--db", "sqlite:" + folder.File("x.sqlite3")}, usage},
           {{"--no-such-option"}, usage},
           {{"--db", "postgres://fw:hunter2@127.0.0.1/fw", "--listen", "127.0.0.1:0"}, "password off the command line"},
           {{"--config", folder.File("missing.conf")}, "cannot read the configuration"},
           {{"--db", "mysql://nope", "--listen", "127.0.0.1:0", "--token-secret-file", folder.File("s")}, logged}}) {
    ServerProcess server(c.args, folder.File("refused.log"));
    EXPECT_EQ(server.WaitForPort(), 0);
    const std::string log = server.Log();
    EXPECT_NE(log.find(c.expected), std::string::npos) << c.args[0] << ": " << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
  }
}

TEST(Executable, TakesItsSettingsFromAConfigurationFileAndTheEnvironment) {
  test::TempFolder folder;
  {
    std::ofstream conf(folder.File("server.conf"));
    conf << "# as an operator writes it\n"
         << "listen = 127.0.0.1:0\n"
         << "tls-cert = " << test::TestCertificates() << "/server.crt\n"
         << "  tls-key=" << test::TestCertificates() << "/server.key  \n\n"
         << "db = sqlite:" << folder.File("conf.sqlite3") << "\n"
         << "token-secret-file = " << folder.File("secret") << "\n"
         << "social-sandbox = false\n";
  }
  // The environment switches the sandbox on over the file's "false".
  setenv("FLAREWISP_SERVER_SOCIAL_SANDBOX", "true", 1);
  ServerProcess server({"--config", folder.File("server.conf")}, folder.File("conf.log"));
  unsetenv("FLAREWISP_SERVER_SOCIAL_SANDBOX");
  const int port = server.WaitForPort();
  ASSERT_GT(port, 0) << server.Log();
  const auto login = ClientFor(port)->Post("/graph/sandbox/login", "name=Conf", "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 200);
  EXPECT_TRUE(std::filesystem::exists(folder.File("conf.sqlite3")));
  EXPECT_TRUE(std::filesystem::exists(folder.File("secret")));
  EXPECT_EQ(server.Terminate(), 0);
  // Every line on standard error is one JSON object.
  std::istringstream lines(server.Log());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_TRUE(json::parse(line, nullptr, false).is_object()) << line;
  }
  EXPECT_GT(count, 1);
}

}  // namespace
}  // namespace flarewisp::server
