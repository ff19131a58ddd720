#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "server/HttpRequest.h"

namespace flarewisp::server {

/// Reads one HTTP/1.x request from the bytes of a connection, with Boost.Beast's parser, and
/// enforces the framing rules of RFC 9112 before anything else sees the request: exactly one
/// valid Host (HTTP/1.1), one unambiguous message length (a single Content-Length of digits, or a
/// Transfer-Encoding that is exactly "chunked", never both, never in HTTP/1.0), HTTP/1.x only,
/// and every line within the limits. A refused request ends its connection, so nothing after it
/// is ever read as a request of its own. No socket here: the connection code feeds the bytes,
/// and so can a test or a fuzzer.
class RequestReader {
 public:
  enum class Step {
    NeedMore,   ///< Give it more bytes.
    HeadReady,  ///< The head passed the framing rules; call Head(), then ReadBody() or Refuse().
    Done,       ///< The whole request is in; take its body with TakeBody().
    Refused,    ///< Answer Status() with Reason(), then close the connection.
  };

  explicit RequestReader(std::size_t maxHeaderBytes);
  ~RequestReader();

  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  /// Parses what it can of `bytes` (everything buffered and not yet used, from the start of
  /// the request or where the last call stopped) and returns how many it used; the caller drops
  /// those and hands the rest, with more, to the next call. Never throws.
  std::size_t Feed(std::string_view bytes);

  /// The connection's buffer is full and this reader still needs more: refuses the request
  /// (431 while in the head, 413 in the body: an endless chunk line or trailer section).
  void Overflow();

  /// Refuses the request (a rule of the service's, such as its body limit).
  void Refuse(int status, std::string reason);

  Step Current() const { return _step; }
  bool GotSome() const;

  /// Method, target split into path and query, and the headers the service reads (after HeadReady).
  void Head(HttpRequest& request) const;

  /// What is known of a request that never got a whole head: method and path for its log line.
  void PartialHead(std::string_view buffered, HttpRequest& request) const;

  /// Reads the body, at most `limit` bytes of it; refuses with 413 when the head already says more.
  void ReadBody(std::size_t limit);

  /// The body, once Done.
  std::string TakeBody();

  /// 11 for HTTP/1.1, 10 for HTTP/1.0 (after HeadReady).
  unsigned Version() const;
  /// Whether the client asked to keep the connection (after HeadReady).
  bool KeepAlive() const;
  /// The client sent "Expect: 100-continue" and has not sent its body yet.
  bool WantsContinue() const;

  int Status() const { return _status; }
  const std::string& Reason() const { return _reason; }

 private:
  /// The refusal the framing rules give this head, or 0.
  void CheckFraming();

  struct Parser;
  std::unique_ptr<Parser> _parser;
  Step _step = Step::NeedMore;
  int _status = 0;
  std::string _reason;
  bool _keepAlive = false;
};

/// True for a Host value RFC 9112 accepts: empty, or uri-host [":" port], where uri-host is an
/// IP literal in brackets or a registered name (unreserved, percent-encoded and sub-delims).
bool IsValidHostValue(std::string_view host);

}  // namespace flarewisp::server
