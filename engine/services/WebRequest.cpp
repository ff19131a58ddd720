#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <cstring>
#include <vector>

#include "engine/Engine.h"
#include "platform/AppServices.h"
#include "platform/Settings.h"
#include "platform/WebRequests.h"

/// The curl multi handle behind every request of the running engine, polled once per frame.
class WebTransfers {
 public:
  static WebTransfers& Get() {
    static WebTransfers t;
    Engine& e = Engine::Current();
    if (t._engine != e.instanceId()) {
      t._engine = e.instanceId();
      e.AddSystem(Engine::Phase::Transfers, [] { WebTransfers::Get().Poll(); });
    }
    return t;
  }
  void Add(std::shared_ptr<WebRequest> r) {
    _active.push_back(r);
    curl_multi_add_handle(_multi, static_cast<CURL*>(r->_easy));
  }
  void Remove(WebRequest& r) {
    if (r._easy) curl_multi_remove_handle(_multi, static_cast<CURL*>(r._easy));
    std::erase_if(_active, [&](const std::shared_ptr<WebRequest>& p) { return p.get() == &r; });
  }
  void Poll() {
    if (_active.empty()) return;
    int running = 0;
    curl_multi_perform(_multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(_multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      // The message does not outlive removing its handle.
      const CURLcode result = msg->data.result;
      auto it = std::find_if(_active.begin(), _active.end(),
                             [&](const std::shared_ptr<WebRequest>& p) { return p->_easy == easy; });
      if (it == _active.end()) continue;
      std::shared_ptr<WebRequest> r = *it;
      _active.erase(it);
      curl_multi_remove_handle(_multi, easy);
      if (result == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r->_status);
        if (r->_status >= 300 && r->_status < 400 && FollowRedirect(*r)) continue;
        if (r->_status >= 400) r->_error = "HTTP/" + std::to_string(r->_status);
      } else if (r->_tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        r->_tooLarge = r->_networkError = true;
        r->_body.clear();
        r->_body.shrink_to_fit();
        r->_error = "reply too large (over " + std::to_string(r->_maxReplyBytes) + " bytes)";
      } else {
        r->_networkError = true;
        r->_error = r->_errorBuffer[0] ? r->_errorBuffer : curl_easy_strerror(result);
      }
      r->_done = true;
    }
  }

  /// Body data as it arrives; returning less than given ends the transfer (the size cap).
  static size_t Append(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    const size_t n = size * count;
    if (r->_body.size() + n > r->_maxReplyBytes) {
      r->_tooLarge = true;
      return 0;
    }
    r->_body.append(data, n);
    return n;
  }

 private:
  /// Restarts the transfer at the redirect's address when it may be followed: not for a request
  /// carrying a secret, at most MaxRedirects, and only to the same scheme, host and port, so a
  /// form is never re-sent in clear text or to another service. False leaves the reply as it is.
  bool FollowRedirect(WebRequest& r) {
    CURL* easy = static_cast<CURL*>(r._easy);
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (!location) return false;
    const std::string target = location;
    if (r._carriesSecret || r._redirects >= WebRequest::MaxRedirects || Origin(target) != Origin(r._url) ||
        Origin(target).empty()) {
      r._redirectRefused = true;
      r._error = "redirect not followed (HTTP/" + std::to_string(r._status) + ")";
      return false;
    }
    ++r._redirects;
    // 303, and 301/302 after a POST, continue as a GET, as browsers do; 307/308 repeat the request.
    if (r._post && (r._status == 301 || r._status == 302 || r._status == 303)) {
      r._post = false;
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    r._url = target;
    r._body.clear();
    r._status = 0;
    curl_easy_setopt(easy, CURLOPT_URL, r._url.c_str());
    Add(r.shared_from_this());
    return true;
  }

  /// "scheme://host:port" of an address, lower case, with the scheme's default port filled in;
  /// empty when it does not parse.
  static std::string Origin(const std::string& url) {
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

  WebTransfers() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    _multi = curl_multi_init();
  }
  ~WebTransfers() {
    for (auto& r : _active) curl_multi_remove_handle(_multi, static_cast<CURL*>(r->_easy));
    _active.clear();
    curl_multi_cleanup(_multi);
  }
  CURLM* _multi = nullptr;
  std::vector<std::shared_ptr<WebRequest>> _active;
  std::uint64_t _engine = 0;
};

namespace {
std::string Escape(const std::string& s) {
  char* e = curl_easy_escape(nullptr, s.c_str(), static_cast<int>(s.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}
}  // namespace

std::string WebRequest::EncodeForm(const FormFields& fields) {
  std::string body;
  for (auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += Escape(name) + '=' + Escape(value);
  }
  return body;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const FormFields& fields) {
  std::shared_ptr<WebRequest> r(new WebRequest());
  r->_url = std::move(url);
  r->_post = true;
  r->_requestBody = EncodeForm(fields);
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  std::shared_ptr<WebRequest> r(new WebRequest());
  r->_url = std::move(url);
  return r;
}

WebRequest::~WebRequest() {
  if (_easy) curl_easy_cleanup(static_cast<CURL*>(_easy));
  if (_headerList) curl_slist_free_all(static_cast<curl_slist*>(_headerList));
}

void WebRequest::AddHeader(std::string header) {
  constexpr std::string_view kAuthorization = "authorization:";
  if (header.size() >= kAuthorization.size() &&
      std::equal(kAuthorization.begin(), kAuthorization.end(), header.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    _carriesSecret = true;
  _headers.push_back(std::move(header));
}

std::string WebRequest::responseHeader(const char* name) const {
  curl_header* h = nullptr;
  if (!_easy || curl_easy_header(static_cast<CURL*>(_easy), name, 0, CURLH_HEADER, -1, &h) != CURLHE_OK || !h)
    return {};
  return h->value;
}

void WebRequest::Send() {
  if (_sent) return;
  _sent = true;
  CURL* easy = curl_easy_init();
  _easy = easy;
  if (!easy) {
    _done = _networkError = true;
    _error = "cannot create a transfer";
    return;
  }
  curl_easy_setopt(easy, CURLOPT_URL, _url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebTransfers::Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_maxReplyBytes));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, _errorBuffer);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, TimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Redirects are followed by hand (WebTransfers::FollowRedirect), to the same origin only.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string ca = Settings::Get(Settings::CaBundle);
  if (!ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  if (_post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, _requestBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(_requestBody.size()));
    _headers.push_back("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  }
  curl_slist* list = nullptr;
  for (auto& h : _headers) list = curl_slist_append(list, h.c_str());
  _headerList = list;
  if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  WebTransfers::Get().Add(shared_from_this());
}

void WebRequest::Release() {
  if (_easy && !_done && Engine::HasCurrent()) WebTransfers::Get().Remove(*this);
  if (_easy) curl_easy_cleanup(static_cast<CURL*>(_easy));
  _easy = nullptr;
  if (_headerList) curl_slist_free_all(static_cast<curl_slist*>(_headerList));
  _headerList = nullptr;
  if (!_done) {
    _done = _networkError = true;
    _error = "released";
  }
}
