#pragma once

#include <cstddef>

#include "server/HttpReply.h"
#include "server/HttpRequest.h"

namespace flarewisp::server {

/// What the HTTP core asks of the application behind it. The core calls the first three on an
/// event loop, so they must not block; work that waits on the store goes to HandleOffLoop,
/// which runs on a store thread.
class HttpService {
 public:
  virtual ~HttpService() = default;

  /// Called once the head (no body yet) has arrived: a status to refuse the request with
  /// before its body is read (the connection then closes), or 0 to go on.
  virtual int RefuseHead(const HttpRequest& head, HttpReply& reply) = 0;

  /// The largest body the route of `head` takes, in bytes (more gets 413 before it is read);
  /// 0 for the core's own limit (HttpServerDef::maxBodyBytes).
  virtual std::size_t BodyLimit(const HttpRequest& head) {
    (void)head;
    return 0;
  }

  /// Answers from memory when it can and returns true; false sends the request to HandleOffLoop.
  virtual bool HandleOnLoop(const HttpRequest& request, HttpReply& reply) = 0;

  /// Answers a request that needs the store; runs on a store thread.
  virtual void HandleOffLoop(const HttpRequest& request, HttpReply& reply) = 0;

  /// Called after each request ends: answered, refused, or dropped for a time-out (status
  /// 408, nothing sent; the request may be only partly known). `seconds` runs from its arrival.
  virtual void Finished(const HttpRequest& request, int status, std::size_t bytes, double seconds) = 0;
};

}  // namespace flarewisp::server
