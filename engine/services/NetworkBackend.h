#pragma once
// The seam between the engine's web requests (platform/WebRequests.h) and whatever carries them:
// curl on the desktop (engine/net), the browser's fetch (engine/web). The program names its
// backend once (NetworkBackend::SetFactory); each engine makes its own from it.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/WebRequests.h"

/// A backend's side of one request's transfer. The request holds it from Send() until Release(),
/// and may outlive the backend that made it, so it must not refer back to the backend.
class WebTransfer {
 public:
  virtual ~WebTransfer() = default;
  /// A reply header's value, empty when absent (once the request is done).
  virtual std::string ResponseHeader(const char* name) const = 0;
};

/// Carries the requests of one engine. Every call is made on the engine's thread.
class NetworkBackend {
 public:
  using Factory = std::function<std::unique_ptr<NetworkBackend>()>;
  virtual ~NetworkBackend() = default;

  /// Starts r's transfer from its exchange (address, method, headers, body, size cap, secrecy).
  /// Null when it cannot start, with the exchange's error set.
  virtual std::unique_ptr<WebTransfer> Start(WebRequest& r) = 0;
  /// Advances the transfers without blocking; one that ends fills in its request's exchange
  /// (status, body, error) and sets `done` last. `active` is every started request not yet done.
  virtual void Poll(std::span<const std::shared_ptr<WebRequest>> active) = 0;
  /// Stops r's transfer before its end; the request drops its transfer right after.
  virtual void Cancel(WebRequest& r) = 0;

  /// The backend of the program's engines (set once by the program, before its first engine).
  /// Without one, every request ends at once as a network error.
  static void SetFactory(Factory factory);
  static std::unique_ptr<NetworkBackend> Make();
  /// A backend built as a module of its own (engine/services/BackendModule.h), loaded on a worker
  /// thread when the first request is sent; requests sent meanwhile start once it is loaded. A
  /// program that sends none never loads it, nor the libraries behind it.
  /// `folder`: where the module is (tests); by default beside the program or where installed.
  static std::unique_ptr<NetworkBackend> FromModule(std::string name, std::string folder = {});
  /// The tls.caBundle setting: extra trusted authorities (a file), empty for none.
  static std::string TrustedAuthorities();

 protected:
  static WebRequest::Exchange& ExchangeOf(WebRequest& r) { return r._x; }
  static WebTransfer* TransferOf(WebRequest& r) { return r._transfer.get(); }
  static void SetTransfer(WebRequest& r, std::unique_ptr<WebTransfer> t) { r._transfer = std::move(t); }
};

/// A network module's entry point (`flarewisp_<name>_entry`): a new backend that reads the
/// trusted authorities through the function it is given.
using NetworkModuleEntry = NetworkBackend*(std::string (*trustedAuthorities)());
