// The engine's web transfers in the browser: each request is the browser's own (emscripten
// fetch), so TLS, redirects and certificate authorities are the browser's. The engine still looks
// at them at one point of the frame (step 6), as it polls curl on the desktop.
#include <emscripten/em_js.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/services/WebTransfers.h"
#include "engine/web/BrowserTransfer.h"
#include "platform/WebRequests.h"

// clang-format off
/// Where the browser's transfer ended up after the redirects it followed (null when unknown).
EM_JS(char*, flarewisp_fetch_final_url, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  return xhr && xhr.responseURL ? stringToNewUTF8(xhr.responseURL) : 0;
});
// clang-format on

void BrowserTransfer::Finished(emscripten_fetch_t* fetch) {
  auto* t = static_cast<BrowserTransfer*>(fetch->userData);
  t->finished = true;
  if (t->abandoned) {
    emscripten_fetch_close(fetch);
    delete t;
  }
}

WebTransfers::WebTransfers() = default;

WebTransfers::~WebTransfers() {
  // Transfers still running end with the engine, as released requests do.
  for (auto& r : _active) {
    auto* t = static_cast<BrowserTransfer*>(r->_easy);
    r->_easy = nullptr;
    if (t && t->fetch && !t->finished) {
      t->abandoned = true;
    } else if (t) {
      if (t->fetch) emscripten_fetch_close(t->fetch);
      delete t;
    }
    if (!r->_done) {
      r->_done = r->_networkError = true;
      r->_error = "released";
    }
  }
}

void WebTransfers::Add(std::shared_ptr<WebRequest> r) { _active.push_back(std::move(r)); }

void WebTransfers::Remove(WebRequest& r) {
  std::erase_if(_active, [&](const std::shared_ptr<WebRequest>& p) { return p.get() == &r; });
}

void WebTransfers::Poll() {
  for (std::size_t i = 0; i < _active.size();) {
    auto* t = static_cast<BrowserTransfer*>(_active[i]->_easy);
    if (t && t->fetch && !t->finished) {
      ++i;
      continue;
    }
    std::shared_ptr<WebRequest> request = _active[i];
    _active.erase(_active.begin() + static_cast<std::ptrdiff_t>(i));
    if (!t || !t->fetch) continue;
    WebRequest& r = *request;
    emscripten_fetch_t* f = t->fetch;
    r._status = f->status;
    if (f->status == 0) {
      // No reply: the browser does not say why (name, connection, certificate, time-out).
      r._networkError = true;
      r._error = f->statusText[0] ? f->statusText : "no reply";
    } else if (f->numBytes > r._maxReplyBytes) {
      r._tooLarge = r._networkError = true;
      r._error = "reply too large (over " + std::to_string(r._maxReplyBytes) + " bytes)";
    } else if (FollowRedirect(r)) {
      // The browser followed a redirect that may not be: the reply is not used.
      r._redirectRefused = true;
      r._error = "redirect not followed (HTTP/" + std::to_string(r._status) + " to another address)";
    } else {
      if (f->data && f->numBytes > 0) r._body.assign(f->data, static_cast<std::size_t>(f->numBytes));
      if (r._status >= 400) r._error = "HTTP/" + std::to_string(r._status);
      // The length counts the terminating zero.
      const std::size_t length = emscripten_fetch_get_response_headers_length(f);
      if (length > 1) {
        t->replyHeaders.resize(length);
        emscripten_fetch_get_response_headers(f, t->replyHeaders.data(), length);
        t->replyHeaders.resize(length - 1);
      }
    }
    r._done = true;
    emscripten_fetch_close(f);
    t->fetch = nullptr;
  }
}

// The browser follows redirects before the program sees the reply; this tells, afterwards,
// whether the one it followed was allowed (the same origin, and none for a request carrying a
// secret). True means the reply came from somewhere the request may not go.
bool WebTransfers::FollowRedirect(WebRequest& r) {
  auto* t = static_cast<BrowserTransfer*>(r._easy);
  if (!t || !t->fetch) return false;
  char* finalUrl = flarewisp_fetch_final_url(t->fetch->id);
  if (!finalUrl) return false;
  const std::string to = finalUrl;
  std::free(finalUrl);
  if (to == r._url) return false;
  return r._carriesSecret || Origin(to) != Origin(r._url);
}

std::string WebTransfers::Origin(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto end = url.find_first_of("/?#", scheme + 3);
  std::string origin = url.substr(0, end);
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

std::size_t WebTransfers::Append(char*, std::size_t, std::size_t, void*) { return 0; }
