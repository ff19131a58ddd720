#include "engine/services/WebTransfers.h"

#include <curl/curl.h>

#include <algorithm>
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
    auto it = std::find_if(_active.begin(), _active.end(),
                           [&](const std::shared_ptr<WebRequest>& p) { return p->_easy == easy; });
    if (it == _active.end()) continue;
    std::shared_ptr<WebRequest> r = *it;
    _active.erase(it);
    curl_multi_remove_handle(Multi(_multi), easy);
    if (msg->data.result == CURLE_OK) {
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r->_status);
      if (r->_status >= 400) r->_error = "HTTP/" + std::to_string(r->_status);
    } else {
      r->_networkError = true;
      r->_error = r->_errorBuffer[0] ? r->_errorBuffer : curl_easy_strerror(msg->data.result);
    }
    r->_done = true;
  }
}
