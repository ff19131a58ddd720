#include "ServiceHarness.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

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

ServiceHarness::ServiceHarness(Def def) : def_(std::move(def)) {
    storeUrl_ = def_.storeUrl.empty() ? "sqlite:" + folder_.File("leaderboard.sqlite3") : def_.storeUrl;
    tokens_ = std::make_unique<SandboxTokens>("test-secret-0123456789abcdef0123456789", std::chrono::hours(1));
    Start();
}

ServiceHarness::~ServiceHarness() { Stop(); }

void ServiceHarness::Start() {
    store_ = OpenStore(storeUrl_);
    ServerDef def;
    def.host = "127.0.0.1";
    def.port = 0;
    if (def_.tls) {
        def.tlsCertPath = TestCertificates() + "/server.crt";
        def.tlsKeyPath = TestCertificates() + "/server.key";
    }
    def.socialSandbox = def_.sandbox;
    def.insertLimit = def_.insertLimit;
    def.readTimeout = def_.readTimeout;
    def.writeTimeout = def_.readTimeout;
    def.threads = def_.loops;
    def.storeThreads = 8;
    def.keepAliveMaxRequests = def_.keepAliveMaxRequests;
    def.webRoot = def_.webRoot;
    def.log = def_.captureLog ? static_cast<std::ostream*>(&log_) : nullptr;
    server_ = std::make_unique<LeaderboardServer>(def, *store_, *tokens_, tokens_.get());
    server_->Bind();
    thread_ = std::thread([this] { server_->Run(); });
}

void ServiceHarness::Stop() {
    if (server_) server_->Stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    store_.reset();
}

void ServiceHarness::Restart() {
    Stop();
    Start();
}

std::unique_ptr<httplib::Client> ServiceHarness::Client() const {
    const std::string base = std::string(def_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port());
    auto client = std::make_unique<httplib::Client>(base);
    if (def_.tls) {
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

httplib::Result ServiceHarness::PostRaw(const std::string& path, const std::string& body, const std::string& contentType) const {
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

} // namespace flarewisp::server::test
