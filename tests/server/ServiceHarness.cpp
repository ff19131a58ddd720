#include "ServiceHarness.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "server/Crypto.h"

namespace flarewisp::server::test {

std::string EncodeForm(const Form& form) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string body;
  for (const auto& [name, value] : form) {
    if (!body.empty()) body.push_back('&');
    for (const std::string* part : {&name, &value}) {
      for (const char c : *part) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '_' || c == '.' || c == '~') {
          body.push_back(c);
        } else {
          body.push_back('%');
          body.push_back(kHex[b >> 4]);
          body.push_back(kHex[b & 15]);
        }
      }
      if (part == &name) body.push_back('=');
    }
  }
  return body;
}

ServiceHarness::ServiceHarness(Def def) : _def(std::move(def)) {
  _storeUrl = _def.storeUrl.empty() ? "sqlite:" + _folder.File("leaderboard.sqlite3") : _def.storeUrl;
  _tokens = std::make_unique<SandboxTokens>("test-secret-0123456789abcdef0123456789", std::chrono::hours(1));
  Start();
}

ServiceHarness::~ServiceHarness() { Stop(); }

void ServiceHarness::Start() {
  _store = OpenStore(_storeUrl);
  ServerDef def;
  def.host = "127.0.0.1";
  def.port = 0;
  if (_def.tls) {
    def.tlsCertPath = TestCertificates() + "/server.crt";
    def.tlsKeyPath = TestCertificates() + "/server.key";
  }
  def.socialSandbox = _def.sandbox;
  def.verifiedScores = _def.verifiedScores;
  def.insertLimit = _def.insertLimit;
  def.runLimit = _def.runLimit;
  def.readTimeout = _def.readTimeout;
  def.writeTimeout = _def.readTimeout;
  def.threads = _def.loops;
  def.storeThreads = 8;
  def.keepAliveMaxRequests = _def.keepAliveMaxRequests;
  def.webRoot = _def.webRoot;
  def.log = _def.captureLog ? static_cast<std::ostream*>(&_log) : nullptr;
  _server = std::make_unique<LeaderboardServer>(def, *_store, *_tokens, _tokens.get());
  _server->Bind();
  _thread = std::thread([this] { _server->Run(); });
}

void ServiceHarness::Stop() {
  if (_server) _server->Stop();
  if (_thread.joinable()) _thread.join();
  _server.reset();
  _store.reset();
}

void ServiceHarness::Restart() {
  Stop();
  Start();
}

std::unique_ptr<httplib::Client> ServiceHarness::Client() const {
  const std::string base = std::string(_def.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port());
  auto client = std::make_unique<httplib::Client>(base);
  if (_def.tls) {
    client->set_ca_cert_path((TestCertificates() + "/ca.crt").c_str());
    client->enable_server_certificate_verification(true);
  }
  client->set_connection_timeout(5);
  client->set_read_timeout(10);
  return client;
}

httplib::Result ServiceHarness::Post(const std::string& path, const Form& form) const {
  return PostRaw(path, EncodeForm(form));
}

httplib::Result ServiceHarness::PostRaw(const std::string& path, const std::string& body,
                                        const std::string& contentType) const {
  return Client()->Post(path.c_str(), body, contentType.c_str());
}

Login ServiceHarness::SandboxLogin(const std::string& name) const {
  const auto res = Post("/graph/sandbox/login", {{"name", name}});
  if (!res || res->status != 200) throw std::runtime_error("sandbox login failed");
  const auto reply = nlohmann::json::parse(res->body);
  return {reply.at("userID").get<std::string>(), reply.at("accessToken").get<std::string>()};
}

int ServiceHarness::Insert(const Login& who, const std::string& name, const std::string& bestScore,
                           const std::string& gamesPlayed) const {
  const auto res = Api("insert.php", {{"userID", who.userID},
                                      {"userName", name},
                                      {"bestScore", bestScore},
                                      {"gamesPlayed", gamesPlayed},
                                      {"accessToken", who.accessToken}});
  return res ? res->status : 0;
}

httplib::Result ServiceHarness::InsertWithRun(const Login& who, std::int64_t score, const std::string& run) const {
  Form form{{"userID", who.userID},
            {"userName", "Runner"},
            {"bestScore", std::to_string(score)},
            {"gamesPlayed", "3"},
            {"accessToken", who.accessToken}};
  if (!run.empty()) form.emplace_back("run", Base64UrlEncode(run));
  return Api("insert.php", form);
}

}  // namespace flarewisp::server::test
