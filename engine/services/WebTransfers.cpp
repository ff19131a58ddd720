// The engine's side of web requests: what every network backend shares (headers, secrecy, the
// list of running transfers, release and shutdown).
#include "engine/services/WebTransfers.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>

#include "engine/Engine.h"
#include "engine/services/NetworkBackend.h"
#include "platform/WebRequests.h"

namespace {
// Inside a function: a program may set the factory from its own static initialisers.
struct FactorySlot {
  std::mutex mutex;
  NetworkBackend::Factory factory;
};
FactorySlot& Slot() {
  static FactorySlot slot;
  return slot;
}

/// The program has no network: every request ends as a network error.
class NoNetwork : public NetworkBackend {
 public:
  std::unique_ptr<WebTransfer> Start(WebRequest& r) override {
    // Start keeps this text: it fills in its own message only when the error is empty.
    ExchangeOf(r).error = "no network in this program";
    return nullptr;
  }
  void Poll(std::span<const std::shared_ptr<WebRequest>>) override {}
  void Cancel(WebRequest&) override {}
};
}  // namespace

void NetworkBackend::SetFactory(Factory factory) {
  std::lock_guard lock(Slot().mutex);
  Slot().factory = std::move(factory);
}

std::unique_ptr<NetworkBackend> NetworkBackend::Make() {
  Factory factory;
  {
    // The lock covers only the copy. The factory runs outside it, so it may call SetFactory itself
    // without a deadlock and does not hold up other threads.
    std::lock_guard lock(Slot().mutex);
    factory = Slot().factory;
  }
  std::unique_ptr<NetworkBackend> backend = factory ? factory() : nullptr;
  // Covers both no factory and a factory that returns null, so the caller gets a usable backend
  // either way.
  if (!backend) backend = std::make_unique<NoNetwork>();
  return backend;
}

WebTransfers::WebTransfers() = default;

WebTransfers::~WebTransfers() {
  // Transfers still running end with the engine, as released requests do.
  for (auto& r : _active) {
    // Cancelled while the transfer object still exists, and only then destroyed.
    if (r->_transfer) _backend->Cancel(*r);
    r->_transfer.reset();
    if (!r->_x.done) {
      // Others may still hold the request; marking it done lets a loop waiting on isDone come to
      // an end.
      r->_x.done = r->_x.networkError = true;
      r->_x.error = "released";
    }
  }
  _active.clear();
}

void WebTransfers::Start(const std::shared_ptr<WebRequest>& r) {
  // Made here on first use. Since _active is filled only below, a non-empty list means a backend
  // exists, which Poll relies on.
  if (!_backend) _backend = NetworkBackend::Make();
  r->_transfer = _backend->Start(*r);
  // A null transfer is the backend's refusal: the request is finished at once and does not enter
  // the list.
  if (!r->_transfer) {
    r->_x.done = r->_x.networkError = true;
    if (r->_x.error.empty()) r->_x.error = "cannot create a transfer";
    return;
  }
  _active.push_back(r);
}

void WebTransfers::Remove(WebRequest& r) {
  if (_backend && r._transfer) _backend->Cancel(r);
  // This may drop the list's reference, so the caller needs its own: Release goes on using the
  // request afterwards. The done state is also left for Release to set.
  std::erase_if(_active, [&](const std::shared_ptr<WebRequest>& p) { return p.get() == &r; });
}

void WebTransfers::Poll() {
  if (_active.empty()) return;
  _backend->Poll(_active);
  // Finished requests leave the list but keep their _transfer, so response headers stay readable
  // until Release.
  std::erase_if(_active, [](const std::shared_ptr<WebRequest>& p) { return p->_x.done; });
}

WebRequest::WebRequest() = default;
WebRequest::~WebRequest() = default;

void WebRequest::AddHeader(std::string header) {
  constexpr std::string_view kAuthorization = "authorization:";
  if (header.size() >= kAuthorization.size() &&
      std::equal(kAuthorization.begin(), kAuthorization.end(), header.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    _x.carriesSecret = true;
  _x.headers.push_back(std::move(header));
}

std::string WebRequest::responseHeader(const char* name) const {
  // Empty before the reply is complete and again after Release, which drops the transfer.
  if (!_transfer || !name || !_x.done) return {};
  return _transfer->ResponseHeader(name);
}

void WebRequest::Send() {
  if (_sent) return;
  _sent = true;
  // The _sent guard above keeps a second Send from adding this header twice.
  if (_x.post) _x.headers.push_back("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  Engine::Current().web().Start(shared_from_this());
}

void WebRequest::Release() {
  // Only an unfinished transfer has to be cancelled; without a current engine there is no list to
  // take it from.
  if (_transfer && !_x.done && Engine::HasCurrent()) Engine::Current().web().Remove(*this);
  _transfer.reset();
  if (!_x.done) {
    _x.done = _x.networkError = true;
    _x.error = "released";
  }
}
