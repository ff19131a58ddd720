#include "engine/web/FetchNetwork.h"

#include <emscripten/em_js.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// clang-format off
/// Where the browser's transfer ended up after the redirects it followed (null when unknown).
EM_JS(char*, flarewisp_fetch_final_url, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  return xhr && xhr.responseURL ? stringToNewUTF8(xhr.responseURL) : 0;
});
// clang-format on

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

/// What the browser's fetch reads until it ends; it outlives a released request, as only the
/// browser's callback may close a fetch still running.
struct FetchState {
  emscripten_fetch_t* fetch = nullptr;
  bool finished = false;
  /// Released before it finished: closes itself when the browser is done.
  bool abandoned = false;
  std::vector<std::string> headerText;
  std::vector<const char*> headers;
  std::string body;

  static void Finished(emscripten_fetch_t* fetch) {
    auto* s = static_cast<FetchState*>(fetch->userData);
    s->finished = true;
    if (s->abandoned) {
      emscripten_fetch_close(fetch);
      delete s;
    }
  }
};

struct FetchTransfer : WebTransfer {
  /// Null once the reply has been read.
  FetchState* state = nullptr;
  /// The reply's headers, "name: value" lines.
  std::string replyHeaders;

  ~FetchTransfer() override {
    if (!state) return;
    if (state->fetch && !state->finished) {
      state->abandoned = true;
    } else {
      if (state->fetch) emscripten_fetch_close(state->fetch);
      delete state;
    }
  }

  std::string ResponseHeader(const char* name) const override {
    std::string_view all = replyHeaders;
    while (!all.empty()) {
      const auto end = all.find('\n');
      std::string_view line = all.substr(0, end);
      all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const auto colon = line.find(':');
      if (colon == std::string_view::npos || !SameName(line.substr(0, colon), name)) continue;
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    return {};
  }
};

std::string Origin(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto end = url.find_first_of("/?#", scheme + 3);
  std::string origin = url.substr(0, end);
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

class FetchNetwork : public NetworkBackend {
 public:
  std::unique_ptr<WebTransfer> Start(WebRequest& r) override {
    WebRequest::Exchange& x = ExchangeOf(r);
    auto t = std::make_unique<FetchTransfer>();
    auto* s = new FetchState();
    t->state = s;
    // The browser wants names and values apart.
    for (const std::string& h : x.headers) {
      const auto colon = h.find(':');
      if (colon == std::string::npos) continue;
      std::string value = h.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      s->headerText.push_back(h.substr(0, colon));
      s->headerText.push_back(std::move(value));
    }
    for (const std::string& h : s->headerText) s->headers.push_back(h.c_str());
    s->headers.push_back(nullptr);
    s->body = x.requestBody;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, x.post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = WebRequest::TimeoutSeconds * 1000;
    attr.requestHeaders = s->headers.data();
    if (x.post) {
      attr.requestData = s->body.data();
      attr.requestDataSize = s->body.size();
    }
    attr.userData = s;
    attr.onsuccess = FetchState::Finished;
    attr.onerror = FetchState::Finished;
    s->fetch = emscripten_fetch(&attr, x.url.c_str());
    return t;
  }

  void Cancel(WebRequest&) override {}  // the transfer abandons its fetch when dropped

  void Poll(std::span<const std::shared_ptr<WebRequest>> active) override {
    for (const std::shared_ptr<WebRequest>& request : active) {
      auto* t = static_cast<FetchTransfer*>(TransferOf(*request));
      FetchState* s = t ? t->state : nullptr;
      if (!s || !s->fetch || !s->finished) continue;
      WebRequest::Exchange& x = ExchangeOf(*request);
      emscripten_fetch_t* f = s->fetch;
      x.status = f->status;
      if (f->status == 0) {
        // No reply: the browser does not say why (name, connection, certificate, time-out).
        x.networkError = true;
        x.error = f->statusText[0] ? f->statusText : "no reply";
      } else if (f->numBytes > x.maxReplyBytes) {
        x.tooLarge = x.networkError = true;
        x.error = "reply too large (over " + std::to_string(x.maxReplyBytes) + " bytes)";
      } else if (RedirectRefused(*f, x)) {
        // The browser followed a redirect that may not be: the reply is not used.
        x.redirectRefused = true;
        x.error = "redirect not followed (HTTP/" + std::to_string(x.status) + " to another address)";
      } else {
        if (f->data && f->numBytes > 0) x.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
        if (x.status >= 400) x.error = "HTTP/" + std::to_string(x.status);
        // The length counts the terminating zero.
        const std::size_t length = emscripten_fetch_get_response_headers_length(f);
        if (length > 1) {
          t->replyHeaders.resize(length);
          emscripten_fetch_get_response_headers(f, t->replyHeaders.data(), length);
          t->replyHeaders.resize(length - 1);
        }
      }
      emscripten_fetch_close(f);
      delete s;
      t->state = nullptr;
      x.done = true;
    }
  }

 private:
  // The browser follows redirects before the program sees the reply; this tells, afterwards,
  // whether the one it followed was allowed (the same origin, and none for a request carrying a
  // secret). True means the reply came from somewhere the request may not go.
  static bool RedirectRefused(const emscripten_fetch_t& f, const WebRequest::Exchange& x) {
    char* finalUrl = flarewisp_fetch_final_url(f.id);
    if (!finalUrl) return false;
    const std::string to = finalUrl;
    std::free(finalUrl);
    if (to == x.url) return false;
    return x.carriesSecret || Origin(to) != Origin(x.url);
  }
};

}  // namespace

std::unique_ptr<NetworkBackend> MakeFetchNetwork() { return std::make_unique<FetchNetwork>(); }
