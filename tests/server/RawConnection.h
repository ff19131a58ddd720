#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace flarewisp::server::test {

/// A plain TCP connection to a loopback port, for requests an HTTP client library would not
/// send (pipelined, malformed, trickled). Every read is bounded so a hanging server fails the
/// test instead of stalling it.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();

  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return _fd >= 0; }

  /// Sends all of `bytes`; false when the peer has gone.
  bool Send(std::string_view bytes);

  /// Reads until the peer closes (or resets) or `seconds` pass; Closed() tells which.
  std::string ReadUntilClosed(int seconds = 10);

  /// Reads until `count` complete HTTP replies (headers and Content-Length body) have come, the
  /// peer closes, or `seconds` pass.
  std::string ReadReplies(int count, int seconds = 10);

  /// True once a read saw the end of the stream or a reset.
  bool Closed() const { return _closed; }

  /// The socket, for tests that tune it.
  int Fd() const { return _fd; }

 private:
  /// One bounded read into `out`; false on end, reset or time-out.
  bool ReadSome(std::string& out, int milliseconds);

  int _fd = -1;
  bool _closed = false;
};

/// A TCP connection to 127.0.0.1:`port`: its socket, or -1 when it cannot connect.
int ConnectToLoopback(int port);

/// The number of complete replies (headers plus Content-Length body) at the start of `text`.
int CountReplies(std::string_view text);

/// The status codes of the replies in `text`, in order.
std::vector<int> Statuses(const std::string& text);

/// The top ten's path, where most raw requests go.
inline const std::string kTop = "/flare_wisp/api/leaderboards.php";

}  // namespace flarewisp::server::test
