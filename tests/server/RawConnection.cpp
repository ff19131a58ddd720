#include "RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace flarewisp::server::test {

int ConnectToLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

RawConnection::RawConnection(int port) : _fd(ConnectToLoopback(port)) {}

RawConnection::~RawConnection() {
  if (_fd >= 0) close(_fd);
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take just part of the bytes, hence the loop. Without MSG_NOSIGNAL, writing to a
    // connection the peer has closed would raise SIGPIPE and end the test process.
    const ssize_t n = send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RawConnection::ReadSome(std::string& out, int milliseconds) {
  pollfd wait{_fd, POLLIN, 0};
  // A time-out returns false but leaves _closed unset; just an end of stream or a receive error
  // below sets it.
  if (poll(&wait, 1, milliseconds) <= 0) return false;
  char buffer[16384];
  const ssize_t n = recv(_fd, buffer, sizeof buffer, 0);
  if (n <= 0) {
    _closed = true;
    return false;
  }
  out.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string RawConnection::ReadUntilClosed(int seconds) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!_closed) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Less than a millisecond left is cut to 0 and ends the loop. It also keeps a negative time
    // from poll, which would wait without limit.
    if (left.count() <= 0) break;
    ReadSome(out, static_cast<int>(left.count()));
  }
  return out;
}

std::string RawConnection::ReadReplies(int count, int seconds) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!_closed && CountReplies(out) < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    ReadSome(out, static_cast<int>(left.count()));
  }
  return out;
}

int CountReplies(std::string_view text) {
  int count = 0;
  while (true) {
    const std::size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) return count;
    const std::string_view head = text.substr(0, headEnd);
    // A reply without a Content-Length header counts as having no body.
    std::size_t length = 0;
    std::size_t at = 0;
    while (at < head.size()) {
      std::size_t end = head.find("\r\n", at);
      // The head stops short of the blank line, so its last header has no line break of its own.
      if (end == std::string_view::npos) end = head.size();
      const std::string_view line = head.substr(at, end - at);
      constexpr std::string_view kName = "content-length:";
      if (line.size() > kName.size() && strncasecmp(line.data(), kName.data(), kName.size()) == 0) {
        length = std::strtoull(std::string(line.substr(kName.size())).c_str(), nullptr, 10);
      }
      at = end + 2;
    }
    // The 4 is the blank line's "\r\n\r\n". With an 80-byte head and a length of 20, the reply
    // counts from 104 bytes on; at 103 it is still incomplete.
    if (text.size() < headEnd + 4 + length) return count;
    ++count;
    text.remove_prefix(headEnd + 4 + length);
  }
}

std::vector<int> Statuses(const std::string& text) {
  std::vector<int> out;
  for (std::size_t at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1)) {
    // "HTTP/1.1 " is nine characters long, so the three-digit status starts at offset 9.
    out.push_back(std::stoi(text.substr(at + 9, 3)));
  }
  return out;
}

}  // namespace flarewisp::server::test
