/*
 * Opens a blocking TLS client connection to a loopback port, notes the digest of the certificate
 * it was shown, and then carries requests over it. The digest of a PEM file comes from the same
 * helper, so the two hex strings compare directly. A failed connect or handshake leaves _ssl null,
 * and the later calls answer that with an empty, null or false result.
 */
#include "TlsConnection.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "RawConnection.h"

namespace flarewisp::server::test {

namespace {

std::string Hex(const unsigned char* data, unsigned int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

std::string CertificateDigest(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // A null certificate gives an empty string, so callers pass on a failed read or a missing peer
  // certificate unchecked.
  if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &size) != 1) return {};
  return Hex(digest, size);
}

}  // namespace

TlsConnection::TlsConnection(int port, SSL_SESSION* resume) {
  _fd = ConnectToLoopback(port);
  if (_fd < 0) return;
  timeval wait{10, 0};  // a bound on the test, not a timing assertion
  setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  _context = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(_context);
  SSL_set_fd(ssl, _fd);
  // The session has to be set before SSL_connect, which offers it in the handshake.
  if (resume) SSL_set_session(ssl, resume);
  if (SSL_connect(ssl) != 1) {
    // The context and the socket stay for the destructor, which still runs because the constructor
    // returns normally.
    SSL_free(ssl);
    return;
  }
  _ssl = ssl;
  X509* certificate = SSL_get1_peer_certificate(_ssl);
  _fingerprint = CertificateDigest(certificate);
  X509_free(certificate);
}

TlsConnection::~TlsConnection() {
  if (_ssl) SSL_free(_ssl);
  if (_context) SSL_CTX_free(_context);
  // SSL_set_fd does not hand over the descriptor, so SSL_free leaves it open.
  if (_fd >= 0) close(_fd);
}

bool TlsConnection::Resumed() const { return _ssl && SSL_session_reused(_ssl) == 1; }

// get1 adds a reference, so the session outlives this connection.
SSL_SESSION* TlsConnection::Session() const { return _ssl ? SSL_get1_session(_ssl) : nullptr; }

std::string TlsConnection::Exchange(std::string_view request, int seconds) {
  if (!_ssl) return {};
  if (SSL_write(_ssl, request.data(), static_cast<int>(request.size())) <= 0) return {};
  std::string reply;
  char buffer[16384];
  // Stops at the first whole reply, at a close, error or receive timeout, or after 100 reads per
  // second asked for: 1000 by default.
  for (int reads = 0; CountReplies(reply) < 1 && reads < seconds * 100; ++reads) {
    const int n = SSL_read(_ssl, buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  return CountReplies(reply) >= 1 ? reply : std::string();
}

std::string CertificateFingerprint(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return {};
  X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  std::string out = CertificateDigest(certificate);
  X509_free(certificate);
  return out;
}

}  // namespace flarewisp::server::test
