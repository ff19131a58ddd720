/*
 * Logs a player in to a sandbox social service, keeps the session across runs in a JSON file and
 * sends graph requests on the player's behalf. The state lives in the running engine's
 * SocialSession: the file is read at most once per engine, by Init or the first login check, and
 * rewritten after a successful login. A login goes from the chooser or the dialog to StartLogin,
 * whose reply fills the session. Replies are awaited by a coroutine that looks once per frame, so
 * nothing blocks while a request runs.
 */
#include "platform/SocialClient.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/Engine.h"
#include "engine/services/SocialSession.h"
#include "platform/AppServices.h"
#include "platform/Settings.h"
#include "platform/WebRequests.h"

namespace {
using Session = SocialSession::Tokens;

SocialSession& SocialState() { return Engine::Current().social(); }

// How the host program answers the login dialog (tests, the simulator): set before the scene
// is built, so it belongs to the thread that runs the engine rather than to the engine.
SocialClient::LoginChooser& Chooser() {
  thread_local SocialClient::LoginChooser chooser;
  return chooser;
}

// Wall-clock time, because expiresAt is stored in the file and compared in later runs; a steady
// clock has no epoch that two runs share.
double EpochNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

std::string SessionPath() { return AppServices::DataFolder() + AppServices::PathSeparator() + "social-session.json"; }

void LoadSession() {
  SocialSession& s = SocialState();
  if (s.loaded) return;
  // Set before reading, so a missing or unreadable file is not tried again at each login check.
  s.loaded = true;
  const std::string path = SessionPath();
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined counts as no directory
  // and goes on to fopen.
  if (std::filesystem::is_directory(path, ec)) {
    AppServices::Log("social: " + path + " is a directory, not a session file; logged out");
    return;
  }
  // Read through stdio: the JSON reader would throw on a stream that fails mid-read.
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  // With exceptions off, bad or empty text gives a discarded value, which is no object: the
  // session then stays empty, as it does when there is no file.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return;
  const auto text_of = [&j](const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  s.session.userId = text_of("userID");
  s.session.token = text_of("accessToken");
  auto expires = j.find("expiresAt");
  // A missing or non-numeric expiry becomes 0, which IsLoggedIn treats as long expired.
  s.session.expiresAt = expires != j.end() && expires->is_number() ? expires->get<double>() : 0.0;
}

// The token is a secret: the file is created readable by the owner only.
void SaveSession() {
  const Session& session = SocialState().session;
  std::string path = SessionPath();
  // Written beside the real file and renamed over it at the end, so a run that stops during the
  // write leaves the previous session file in place.
  std::string tmp = path + ".tmp";
  AppServices::CreateDirectories(AppServices::DataFolder());
  {
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
      AppServices::Log("social: cannot save the session");
      return;
    }
    ::chmod(tmp.c_str(), 0600);
    std::string text =
        nlohmann::json{{"userID", session.userId}, {"accessToken", session.token}, {"expiresAt", session.expiresAt}}
            .dump();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    AppServices::Log("social: cannot save the session to " + path + ": " + std::strerror(errno));
  }
}

std::string Endpoint() {
  // Callers append a path that starts with a slash, so trailing slashes are dropped here. A
  // setting made of slashes alone ends up empty, which Init reports as not initialized.
  std::string e = Settings::Get(Settings::GraphEndpoint);
  while (!e.empty() && e.back() == '/') e.pop_back();
  return e;
}

// Runs `done` once the request has finished, on the main thread.
TimedTask Await(std::shared_ptr<WebRequest> request, std::function<void(WebRequest&)> done) {
  while (!request->isDone()) co_await Delay{0};
  // Release comes after the callback, since the callback still reads the reply. The coroutine's
  // own shared_ptr keeps the request alive until then.
  done(*request);
  request->Release();
}

TimedTask NextFrameThen(std::function<void()> fn) {
  co_await Delay{0};
  fn();
}

void StartLogin(const std::string& name, std::function<void(const SocialLoginResult&)> onComplete) {
  auto request = WebRequest::Post(Endpoint() + "/sandbox/login", {{"name", name}});
  request->Send();
  Await(request, [onComplete](WebRequest& r) {
    SocialLoginResult result;
    auto j = nlohmann::json::parse(r.text(), nullptr, false);
    if (r.isNetworkError() || r.isHttpError() || !j.is_object() || !j.contains("accessToken")) {
      // The transport or HTTP error is the fallback text; an "error" string in the reply body
      // replaces it on the next line.
      result.error = r.isNetworkError() || r.isHttpError() ? r.error() : "unreadable login reply";
      if (j.is_object() && j.contains("error") && j["error"].is_string()) result.error = j["error"];
      onComplete(result);
      return;
    }
    Session& s = SocialState().session;
    s.userId = j.value("userID", "");
    s.token = j.value("accessToken", "");
    double lifetime = j.contains("expiresIn") && j["expiresIn"].is_number() ? j["expiresIn"].get<double>() : 3600.0;
    // Turns a lifetime into a moment: a reply at 1000 with expiresIn 60 gives 1060, and the
    // session counts as expired from 1060 on. Without a numeric expiresIn it lasts 3600 seconds.
    s.expiresAt = EpochNow() + lifetime;
    SaveSession();
    result.userId = s.userId;
    onComplete(result);
  });
}
}  // namespace

const std::vector<std::string>& SocialClient::SandboxUsers() {
  static const std::vector<std::string> users{"Ada", "Basil", "Cleo", "Dario"};
  return users;
}

bool SocialClient::IsInitialized() { return SocialState().initialized; }

void SocialClient::Init(std::function<void()> onComplete) {
  LoadSession();
  NextFrameThen([onComplete = std::move(onComplete)] {
    // Set one frame later, together with the callback, so a caller sees the same order whether or
    // not there was a session to load.
    SocialState().initialized = !Endpoint().empty();
    if (onComplete) onComplete();
  });
}

void SocialClient::ActivateApp() {}

// Loads the file itself, so it gives the stored answer even before Init. Token, user and an expiry
// still ahead are all required.
bool SocialClient::IsLoggedIn() {
  LoadSession();
  const Session& s = SocialState().session;
  return !s.token.empty() && !s.userId.empty() && s.expiresAt > EpochNow();
}

// Both accessors go through IsLoggedIn, so an expired session reads as empty strings although its
// fields are still set.
std::string SocialClient::AccessTokenUserId() { return IsLoggedIn() ? SocialState().session.userId : std::string(); }
std::string SocialClient::AccessToken() { return IsLoggedIn() ? SocialState().session.token : std::string(); }

void SocialClient::LogOut() {
  // Also before any engine runs (a test or tool clearing the stored session): the file is the
  // session that lasts.
  if (Engine::HasCurrent()) SocialState().session = Session{};
  // Without this the next engine's LoadSession would bring the session back. The result is
  // ignored: there may be no file.
  std::remove(SessionPath().c_str());
}

void SocialClient::SetLoginChooser(LoginChooser chooser) { Chooser() = std::move(chooser); }

void SocialClient::LogInWithReadPermissions(const std::vector<std::string>& /*permissions*/,
                                            std::function<void(const SocialLoginResult&)> onComplete) {
  // Holds its own copy of onComplete, because the dialog may answer long after this call has
  // returned. No name or an empty one means cancelled, and that is reported straight from the
  // answer, without a request. onComplete must be callable; it is not tested for empty.
  auto answer = [onComplete](std::optional<std::string> name) {
    if (!name || name->empty()) {
      SocialLoginResult cancelled;
      cancelled.cancelled = true;
      onComplete(cancelled);
      return;
    }
    StartLogin(*name, onComplete);
  };
  if (Chooser()) {
    Chooser()(answer);
  } else {
    SocialState().dialog.Show(SandboxUsers(), answer);
  }
}

void SocialClient::GraphRequest(const std::string& path, const std::string& method,
                                std::function<void(const SocialGraphResult&)> onComplete) {
  // "me" and "/me" both become "/me" after the endpoint.
  std::string url = Endpoint() + (path.empty() || path[0] != '/' ? "/" : "") + path;
  // Only the exact text "POST" posts, with an empty form; any other method is sent as a GET.
  auto request = method == "POST" ? WebRequest::Post(url, {}) : WebRequest::Get(url);
  // Must precede Send, which starts the transfer with the headers gathered so far. A logged-out
  // request goes out without the header.
  if (IsLoggedIn()) request->AddHeader("Authorization: Bearer " + SocialState().session.token);
  request->Send();
  Await(request, [onComplete](WebRequest& r) {
    SocialGraphResult result;
    auto j = nlohmann::json::parse(r.text(), nullptr, false);
    if (r.isNetworkError() || r.isHttpError() || !j.is_object()) {
      result.error = r.isNetworkError() || r.isHttpError() ? r.error() : "unreadable graph reply";
      if (j.is_object() && j.contains("error") && j["error"].is_string()) result.error = j["error"];
    } else {
      // Strings are stored without quotes, other values as JSON text: {"a":"7","b":7,"c":[1]}
      // gives 7, 7 and [1], so the original type is lost.
      for (auto& [k, v] : j.items()) result.result[k] = v.is_string() ? v.get<std::string>() : v.dump();
    }
    onComplete(result);
  });
}
