#include "engine/net/CurlNetwork.h"

#include <curl/curl.h>

#include <cctype>
#include <string>

namespace {

struct CurlTransfer : WebTransfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  /// The request, while the transfer runs (a running request is kept alive by the engine).
  WebRequest* request = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~CurlTransfer() override {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
  std::string ResponseHeader(const char* name) const override {
    curl_header* h = nullptr;
    if (!easy || curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &h) != CURLHE_OK || !h) return {};
    return h->value;
  }
};

/// Body data as it arrives; returning less than given ends the transfer (the size cap).
std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
  auto& x = *static_cast<WebRequest::Exchange*>(user);
  const std::size_t n = size * count;
  if (x.body.size() + n > x.maxReplyBytes) {
    x.tooLarge = true;
    return 0;
  }
  x.body.append(data, n);
  return n;
}

/// "scheme://host:port" of an address, lower case, with the scheme's default port filled in;
/// empty when it does not parse.
std::string Origin(const std::string& url) {
  CURLU* u = curl_url();
  std::string origin;
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = std::string(scheme) + "://" + host + ":" + port;
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  return origin;
}

class CurlNetwork : public NetworkBackend {
 public:
  explicit CurlNetwork(std::string (*trustedAuthorities)()) : _trustedAuthorities(trustedAuthorities) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    _multi = curl_multi_init();
  }
  ~CurlNetwork() override { curl_multi_cleanup(_multi); }

  std::unique_ptr<WebTransfer> Start(WebRequest& r) override {
    WebRequest::Exchange& x = ExchangeOf(r);
    auto t = std::make_unique<CurlTransfer>();
    t->easy = curl_easy_init();
    if (!t->easy) {
      x.error = "cannot create a transfer";
      return nullptr;
    }
    CURL* easy = t->easy;
    t->request = &r;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_URL, x.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(x.maxReplyBytes));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, WebRequest::TimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects are followed by hand (FollowRedirect), to the same origin only.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string ca = _trustedAuthorities ? _trustedAuthorities() : std::string();
    if (!ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    if (x.post) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, x.requestBody.c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(x.requestBody.size()));
    }
    for (auto& h : x.headers) t->headers = curl_slist_append(t->headers, h.c_str());
    if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    curl_multi_add_handle(_multi, easy);
    ++_running;
    return t;
  }

  void Cancel(WebRequest& r) override {
    auto* t = static_cast<CurlTransfer*>(TransferOf(r));
    if (!t || !t->request) return;
    curl_multi_remove_handle(_multi, t->easy);
    t->request = nullptr;
    --_running;
  }

  void Poll(std::span<const std::shared_ptr<WebRequest>>) override {
    if (_running == 0) return;
    int running = 0;
    curl_multi_perform(_multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(_multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      // The message does not outlive removing its handle.
      const CURLcode result = msg->data.result;
      CurlTransfer* t = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      if (!t || !t->request) continue;
      WebRequest::Exchange& x = ExchangeOf(*t->request);
      curl_multi_remove_handle(_multi, easy);
      if (result == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &x.status);
        if (x.status >= 300 && x.status < 400 && FollowRedirect(*t, x)) continue;
        if (x.status >= 400) x.error = "HTTP/" + std::to_string(x.status);
      } else if (x.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        x.tooLarge = x.networkError = true;
        x.body.clear();
        x.body.shrink_to_fit();
        x.error = "reply too large (over " + std::to_string(x.maxReplyBytes) + " bytes)";
      } else {
        x.networkError = true;
        x.error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(result);
      }
      t->request = nullptr;
      --_running;
      x.done = true;
    }
  }

 private:
  /// Restarts the transfer at the redirect's address when it may be followed: not for a request
  /// carrying a secret, at most MaxRedirects, and only to the same scheme, host and port. False
  /// leaves the reply as it is.
  bool FollowRedirect(CurlTransfer& t, WebRequest::Exchange& x) {
    char* location = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    if (!location) return false;
    const std::string target = location;
    if (x.carriesSecret || x.redirects >= WebRequest::MaxRedirects || Origin(target) != Origin(x.url) ||
        Origin(target).empty()) {
      x.redirectRefused = true;
      x.error = "redirect not followed (HTTP/" + std::to_string(x.status) + ")";
      return false;
    }
    ++x.redirects;
    // 303, and 301/302 after a POST, continue as a GET, as browsers do; 307/308 repeat the request.
    if (x.post && (x.status == 301 || x.status == 302 || x.status == 303)) {
      x.post = false;
      curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
    }
    x.url = target;
    x.body.clear();
    x.status = 0;
    curl_easy_setopt(t.easy, CURLOPT_URL, x.url.c_str());
    curl_multi_add_handle(_multi, t.easy);
    return true;
  }

  std::string (*_trustedAuthorities)();
  CURLM* _multi = nullptr;
  int _running = 0;
};

}  // namespace

std::unique_ptr<NetworkBackend> MakeCurlNetwork(std::string (*trustedAuthorities)()) {
  return std::make_unique<CurlNetwork>(trustedAuthorities);
}
