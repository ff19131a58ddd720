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
  void CarriesSecret() { _carriesSecret = true; }
  /// The largest reply body accepted; a longer one ends the transfer as a network error
  /// ("reply too large"), so a reply can never grow the game without bound. Before Send().
  void SetMaxReplyBytes(std::size_t bytes) { _maxReplyBytes = bytes; }
  /// Starts the transfer; it advances during later frames.
  void Send();
  /// Cancels a transfer still running and frees its connection. Safe to call twice.
  void Release();

  bool IsDone() const override { return _done; }
  bool isDone() const { return _done; }
  /// No reply at all (name lookup, connection, TLS, time-out).
  bool isNetworkError() const { return _networkError; }
  /// A reply with status 400 or more.
  /// A redirect that was not followed (another origin, too many, or a request carrying a secret)
  /// counts as one too.
  bool isHttpError() const { return !_networkError && _done && (_status >= 400 || _redirectRefused); }
  long responseCode() const { return _status; }
  const std::string& text() const { return _body; }
  /// Moves the body out (for work on another thread); text() is empty afterwards.
  std::string TakeText() { return std::move(_body); }
  /// The reply ended the transfer by passing the size cap.
  bool isTooLarge() const { return _tooLarge; }
  /// A reply header's value ("Retry-After"), empty when absent; valid until Release().
  std::string responseHeader(const char* name) const;
  const std::string& error() const { return _error; }
  const std::string& url() const { return _url; }
  /// The encoded body of a POST, for logs of tests (never logged by the engine).
  const std::string& requestBody() const { return _requestBody; }

  /// Seconds a transfer may take in all.
  static constexpr long TimeoutSeconds = 20;
  /// The size cap of a request that sets none.
  static constexpr std::size_t DefaultMaxReplyBytes = std::size_t{1} << 20;
  /// Redirects followed at most, all of them to the same scheme, host and port.
  static constexpr int MaxRedirects = 3;

  /// Encodes fields as a form body: names and values percent-encoded, '&'-separated.
  static std::string EncodeForm(const FormFields& fields);

 private:
  friend class WebTransfers;
  WebRequest() = default;
  std::string _url;
  std::string _requestBody;
  bool _post = false;
  std::vector<std::string> _headers;
  void* _easy = nullptr;
  void* _headerList = nullptr;
  bool _sent = false;
  bool _done = false;
  bool _networkError = false;
  bool _carriesSecret = false;
  bool _redirectRefused = false;
  bool _tooLarge = false;
  int _redirects = 0;
  std::size_t _maxReplyBytes = DefaultMaxReplyBytes;
  long _status = 0;
  std::string _body;
  std::string _error;
  char _errorBuffer[256] = {};
};
