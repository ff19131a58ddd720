// platform/WebRequests.h in the browser: a request is handed to the browser's fetch; the
// engine's transfers (engine/web/FetchWebTransfers.cpp) collect the reply.
// Fields of the class that only the curl transfer uses stay unused here.
#pragma clang diagnostic ignored "-Wunused-private-field"

#include <cstring>
#include <string_view>

#include "engine/Engine.h"
#include "engine/services/WebTransfers.h"
#include "engine/web/BrowserTransfer.h"
#include "platform/WebRequests.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

WebRequest::~WebRequest() { Release(); }

void WebRequest::AddHeader(std::string header) {
  if (SameName(std::string_view(header).substr(0, header.find(':')), "Authorization")) _carriesSecret = true;
  _headers.push_back(std::move(header));
}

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
  attr.onsuccess = BrowserTransfer::Finished;
  attr.onerror = BrowserTransfer::Finished;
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
    if (!_done && Engine::HasCurrent()) Engine::Current().web().Remove(*this);
    _easy = nullptr;
    if (!t->fetch) {
      delete t;  // finished and read
    } else if (t->finished) {
      emscripten_fetch_close(t->fetch);
      delete t;
    } else {
      t->abandoned = true;
    }
  }
  if (!_done) {
    _done = _networkError = true;
    _error = "released";
  }
}
