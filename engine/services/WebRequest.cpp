/*
 * Carries one web request on a libcurl easy handle. Send configures the handle once and passes the
 * request to the running engine's web(), so headers have to be added before it. Release frees the
 * handle early and clears the pointers, which keeps the destructor from freeing them again.
 */
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/services/WebTransfers.h"
#include "platform/AppServices.h"
#include "platform/Settings.h"
#include "platform/WebRequests.h"

WebRequest::~WebRequest() {
  if (_easy) curl_easy_cleanup(static_cast<CURL*>(_easy));
  if (_headerList) curl_slist_free_all(static_cast<curl_slist*>(_headerList));
}

void WebRequest::AddHeader(std::string header) {
  constexpr std::string_view kAuthorization = "authorization:";
  // Header names ignore case, so "AUTHORIZATION: x" sets the flag as well; only the header's side
  // is lowered, as the constant already is lower case.
  if (header.size() >= kAuthorization.size() &&
      std::equal(kAuthorization.begin(), kAuthorization.end(), header.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    _carriesSecret = true;
  _headers.push_back(std::move(header));
}

std::string WebRequest::responseHeader(const char* name) const {
  curl_header* h = nullptr;
  // Index 0 with request -1 asks for the first such header of the last response on this handle.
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
  // Keeps curl from using signals for its timeouts, which do not suit a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Redirects are followed by hand (WebTransfers::FollowRedirect), to the same origin only.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string ca = Settings::Get(Settings::CaBundle);
  // With no bundle set, curl's default certificates stay in force.
  if (!ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  if (_post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // curl keeps this pointer without copying, so _requestBody must not change until the transfer
    // ends.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, _requestBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(_requestBody.size()));
    _headers.push_back("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  }
  curl_slist* list = nullptr;
  for (auto& h : _headers) list = curl_slist_append(list, h.c_str());
  // Kept in a member because curl does not copy the list; it has to outlive the transfer.
  _headerList = list;
  if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  // shared_from_this needs a request already owned by a shared_ptr, as Post and Get create it.
  Engine::Current().web().Add(shared_from_this());
}

void WebRequest::Release() {
  // A running transfer must leave the engine's list before its handle is freed. A finished request
  // keeps its result; an unfinished one ends as a network error.
  if (_easy && !_done && Engine::HasCurrent()) Engine::Current().web().Remove(*this);
  if (_easy) curl_easy_cleanup(static_cast<CURL*>(_easy));
  _easy = nullptr;
  if (_headerList) curl_slist_free_all(static_cast<curl_slist*>(_headerList));
  _headerList = nullptr;
  if (!_done) {
    _done = _networkError = true;
    _error = "released";
  }
}
