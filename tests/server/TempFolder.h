#pragma once

#include <string>

namespace flarewisp::server::test {

/// A fresh folder under $TMPDIR, removed with everything in it on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return _path; }
  std::string File(const std::string& name) const { return _path + "/" + name; }

 private:
  std::string _path;
};

/// The local CA and server certificate made by tools/make-local-certs.sh, once per process.
/// Holds ca.crt, server.crt and server.key.
const std::string& TestCertificates();

}  // namespace flarewisp::server::test
