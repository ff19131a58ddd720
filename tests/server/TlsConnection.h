#pragma once

#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace flarewisp::server::test {

/// One TLS connection to a loopback port, kept open across requests, that tells which
/// certificate the server presented. It does not verify the chain: tests compare fingerprints.
class TlsConnection {
 public:
  explicit TlsConnection(int port);
  ~TlsConnection();

  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  bool Connected() const { return _ssl != nullptr; }

  /// SHA-256 of the server certificate, in hex; empty when not connected.
  const std::string& Fingerprint() const { return _fingerprint; }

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
