#pragma once

#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_session_st SSL_SESSION;

namespace flarewisp::server::test {

/// One TLS connection to a loopback port, kept open across requests, that tells which
/// certificate the server presented. It does not verify the chain: tests compare fingerprints.
class TlsConnection {
 public:
  /// Connects, offering `resume` (a session of an earlier connection) when given.
  explicit TlsConnection(int port, SSL_SESSION* resume = nullptr);
  ~TlsConnection();

  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  bool Connected() const { return _ssl != nullptr; }

  /// SHA-256 of the server certificate, in hex; empty when not connected.
  const std::string& Fingerprint() const { return _fingerprint; }

  /// Whether the server took the offered session instead of a full handshake.
  bool Resumed() const;

  /// The session to resume on a later connection (its ticket comes after the handshake, so
  /// after a reply has been read); the caller frees it with SSL_SESSION_free.
  SSL_SESSION* Session() const;

  /// Sends `request` and reads one whole reply (bounded by `seconds`); "" when none came.
  std::string Exchange(std::string_view request, int seconds = 10);

 private:
  int _fd = -1;
  SSL_CTX* _context = nullptr;
  SSL* _ssl = nullptr;
  std::string _fingerprint;
};

/// SHA-256 of the first certificate in the PEM file at `path`, in hex.
std::string CertificateFingerprint(const std::string& path);

}  // namespace flarewisp::server::test
