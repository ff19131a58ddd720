#include "engine/services/WebTransfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/WebRequests.h"

namespace {
CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }
}  // namespace

WebTransfers::WebTransfers() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  _multi = curl_multi_init();
}

WebTransfers::~WebTransfers() {
  for (auto& r : _active) curl_multi_remove_handle(Multi(_multi), static_cast<CURL*>(r->_easy));
  _active.clear();
  curl_multi_cleanup(Multi(_multi));
}

void WebTransfers::Add(std::shared_ptr<WebRequest> r) {
  _active.push_back(r);
  curl_multi_add_handle(Multi(_multi), static_cast<CURL*>(r->_easy));
}

void WebTransfers::Remove(WebRequest& r) {
  if (r._easy) curl_multi_remove_handle(Multi(_multi), static_cast<CURL*>(r._easy));
  std::erase_if(_active, [&](const std::shared_ptr<WebRequest>& p) { return p.get() == &r; });
}

void WebTransfers::Poll() {
  if (_active.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(_multi), &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(Multi(_multi), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* easy = msg->easy_handle;
    // The message does not outlive removing its handle.
    const CURLcode result = msg->data.result;
    auto it = std::find_if(_active.begin(), _active.end(),
                           [&](const std::shared_ptr<WebRequest>& p) { return p->_easy == easy; });
    if (it == _active.end()) continue;
    std::shared_ptr<WebRequest> r = *it;
    _active.erase(it);
    curl_multi_remove_handle(Multi(_multi), easy);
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

std::size_t WebTransfers::Append(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<WebRequest*>(user);
  const std::size_t n = size * count;
  if (r->_body.size() + n > r->_maxReplyBytes) {
    r->_tooLarge = true;
    return 0;
  }
  r->_body.append(data, n);
  return n;
}

bool WebTransfers::FollowRedirect(WebRequest& r) {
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

std::string WebTransfers::Origin(const std::string& url) {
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
