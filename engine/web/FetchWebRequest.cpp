// platform/WebRequests.h in the browser: each request is the browser's own (emscripten fetch), so
// TLS, redirects and the certificate authorities are the browser's. The engine still advances
// them at one point of the frame, as it does curl's on the desktop.
// Fields of the class that only the curl transfer uses stay unused here.
#pragma clang diagnostic ignored "-Wunused-private-field"

#include <emscripten/em_js.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/services/WebTransfers.h"
#include "platform/WebRequests.h"

namespace {

/// One transfer in the browser. It outlives a released request: the browser calls back into it
/// when the transfer ends, and only then may the fetch be closed.
struct BrowserTransfer {
  emscripten_fetch_t* fetch = nullptr;
  bool finished = false;
  /// Released before it finished: closes itself when the browser is done.
  bool abandoned = false;
  std::vector<std::string> headerText;
  std::vector<const char*> headers;
  std::string body;
  /// The reply's headers, "name: value" lines, kept until the request is released.
  std::string replyHeaders;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// clang-format off
/// Where the browser's transfer ended up after the redirects it followed (empty when unknown).
EM_JS(char*, flarewisp_fetch_final_url, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  return xhr && xhr.responseURL ? stringToNewUTF8(xhr.responseURL) : 0;
});
// clang-format on

void Finished(emscripten_fetch_t* fetch) {
  auto* t = static_cast<BrowserTransfer*>(fetch->userData);
  t->finished = true;
  if (t->abandoned) {
    emscripten_fetch_close(fetch);
    delete t;
  }
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string Escape(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

// The browser transfers of one engine (engine/services/WebTransfers.h), looked at once per frame.
WebTransfers::WebTransfers() = default;
WebTransfers::~WebTransfers() = default;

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
    std::shared_ptr<WebRequest> r = _active[i];
    _active.erase(_active.begin() + static_cast<std::ptrdiff_t>(i));
    if (t && t->fetch) Complete(*r, t);
  }
}

std::string WebTransfers::Origin(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto end = url.find_first_of("/?#", scheme + 3);
  return url.substr(0, end);
}

void WebTransfers::Complete(WebRequest& r, void* transfer) {
  auto& t = *static_cast<BrowserTransfer*>(transfer);
  emscripten_fetch_t* f = t.fetch;
  // The browser follows redirects itself; one that left the request's origin (or any, for a
  // request carrying a secret) is refused after the fact: its reply is not used.
  const auto redirected = [&] {
    char* finalUrl = flarewisp_fetch_final_url(f->id);
    if (!finalUrl) return false;
    const std::string to = finalUrl;
    std::free(finalUrl);
    if (to == r._url) return false;
    return r._carriesSecret || Origin(to) != Origin(r._url);
  };
  r._status = f->status;
  if (f->status == 0) {
    // No reply: the browser does not say why (name, connection, certificate, time-out).
    r._networkError = true;
    r._error = f->statusText[0] ? f->statusText : "no reply";
  } else if (f->numBytes > r._maxReplyBytes) {
    r._tooLarge = r._networkError = true;
    r._error = "reply too large (over " + std::to_string(r._maxReplyBytes) + " bytes)";
  } else if (redirected()) {
    r._redirectRefused = true;
    r._error = "redirect not followed (to another origin)";
  } else {
    if (f->data && f->numBytes > 0) r._body.assign(f->data, static_cast<std::size_t>(f->numBytes));
    if (r._status >= 400) r._error = "HTTP/" + std::to_string(r._status);
    // The length counts the terminating zero.
    const std::size_t length = emscripten_fetch_get_response_headers_length(f);
    if (length > 1) {
      t.replyHeaders.resize(length);
      emscripten_fetch_get_response_headers(f, t.replyHeaders.data(), length);
      t.replyHeaders.resize(length - 1);
    }
  }
  r._done = true;
  emscripten_fetch_close(f);
  // The transfer stays until the request is released: it keeps the reply's headers.
  t.fetch = nullptr;
}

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

WebRequest::~WebRequest() { Release(); }

void WebRequest::AddHeader(std::string header) { _headers.push_back(std::move(header)); }

void WebRequest::Send() {
  if (_sent) return;
  _sent = true;
  auto* t = new BrowserTransfer();
  if (_post) _headers.push_back("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  // The browser wants names and values apart.
  for (const std::string& h : _headers) {
    const auto colon = h.find(':');
    if (colon == std::string::npos) continue;
    std::string value = h.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    t->headerText.push_back(h.substr(0, colon));
    t->headerText.push_back(std::move(value));
  }
  for (const std::string& s : t->headerText) t->headers.push_back(s.c_str());
  t->headers.push_back(nullptr);
  t->body = _requestBody;

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, _post ? "POST" : "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = TimeoutSeconds * 1000;
  attr.requestHeaders = t->headers.data();
  if (_post) {
    attr.requestData = t->body.data();
    attr.requestDataSize = t->body.size();
  }
  attr.userData = t;
  attr.onsuccess = Finished;
  attr.onerror = Finished;
  _easy = t;
  t->fetch = emscripten_fetch(&attr, _url.c_str());
  Engine::Current().web().Add(shared_from_this());
}

std::string WebRequest::responseHeader(const char* name) const {
  auto* t = static_cast<const BrowserTransfer*>(_easy);
  if (!t || !name) return {};
  std::string_view all = t->replyHeaders;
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

void WebRequest::Release() {
  if (auto* t = static_cast<BrowserTransfer*>(_easy)) {
    _easy = nullptr;
    if (!t->fetch) {
      delete t;  // finished and read
    } else if (t->finished) {
      emscripten_fetch_close(t->fetch);
      delete t;
    } else {
      t->abandoned = true;
    }
    if (Engine::HasCurrent()) Engine::Current().web().Remove(*this);
  }
  if (!_done) {
    _done = _networkError = true;
    _error = "released";
  }
}
