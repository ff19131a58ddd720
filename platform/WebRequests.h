#pragma once
// Web requests: form posts and downloads over HTTP(S), advanced on the main thread every frame
// (never blocking it). TLS verification is always on; the tls.caBundle setting names extra
// trusted authorities, such as the local service's own CA.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FrameScheduler.h"

class WebTransfer;

using FormFields = std::vector<std::pair<std::string, std::string>>;

/// One request. Create it, Send() it, then wait for isDone (a routine can
/// `co_await WaitUntilDone{*request}`), read the result and Release() it.
class WebRequest : public PendingOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  /// A POST of the fields as "application/x-www-form-urlencoded" (UTF-8), in the given order.
  static std::shared_ptr<WebRequest> Post(std::string url, const FormFields& fields);
  static std::shared_ptr<WebRequest> Get(std::string url);
  ~WebRequest() override;

  /// Adds a request header ("Name: value"); before Send(). An Authorization header makes the
  /// request carry a secret (see CarriesSecret).
  void AddHeader(std::string header);
  /// The request carries a secret (a token in its form or headers): it follows no redirect at
  /// all, so the secret goes only to the address it was meant for. Before Send().
  void CarriesSecret() { _x.carriesSecret = true; }
  /// The largest reply body accepted; a longer one ends the transfer as a network error
  /// ("reply too large"), so a reply can never grow the game without bound. Before Send().
  void SetMaxReplyBytes(std::size_t bytes) { _x.maxReplyBytes = bytes; }
  /// Starts the transfer; it advances during later frames.
  void Send();
  /// Cancels a transfer still running and frees its connection. Safe to call twice.
  void Release();

  bool IsDone() const override { return _x.done; }
  bool isDone() const { return _x.done; }
  /// No reply at all (name lookup, connection, TLS, time-out).
  bool isNetworkError() const { return _x.networkError; }
  /// A reply with status 400 or more.
  /// A redirect that was not followed (another origin, too many, or a request carrying a secret)
  /// counts as one too.
  bool isHttpError() const { return !_x.networkError && _x.done && (_x.status >= 400 || _x.redirectRefused); }
  long responseCode() const { return _x.status; }
  const std::string& text() const { return _x.body; }
  /// Moves the body out (for work on another thread); text() is empty afterwards.
  std::string TakeText() { return std::move(_x.body); }
  /// The reply ended the transfer by passing the size cap.
  bool isTooLarge() const { return _x.tooLarge; }
  /// A reply header's value ("Retry-After"), empty when absent; valid until Release().
  std::string responseHeader(const char* name) const;
  const std::string& error() const { return _x.error; }
  const std::string& url() const { return _x.url; }
  /// The encoded body of a POST, for logs of tests (never logged by the engine).
  const std::string& requestBody() const { return _x.requestBody; }

  /// Seconds a transfer may take in all.
  static constexpr long TimeoutSeconds = 20;
  /// The size cap of a request that sets none.
  static constexpr std::size_t DefaultMaxReplyBytes = std::size_t{1} << 20;
  /// Redirects followed at most, all of them to the same scheme, host and port.
  static constexpr int MaxRedirects = 3;

  /// Encodes fields as a form body: names and values percent-encoded, '&'-separated.
  static std::string EncodeForm(const FormFields& fields);

  /// What a transfer reads (the request) and fills in (the reply): a network backend's view.
  struct Exchange {
    std::string url;
    std::string requestBody;
    bool post = false;
    std::vector<std::string> headers;
    bool carriesSecret = false;
    std::size_t maxReplyBytes = DefaultMaxReplyBytes;
    int redirects = 0;
    bool done = false;
    bool networkError = false;
    bool redirectRefused = false;
    bool tooLarge = false;
    long status = 0;
    std::string body;
    std::string error;
  };

 private:
  friend class WebTransfers;
  friend class NetworkBackend;
  WebRequest();
  Exchange _x;
  bool _sent = false;
  /// The backend's side of the transfer, from Send() until Release().
  std::unique_ptr<WebTransfer> _transfer;
};
