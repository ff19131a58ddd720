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

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// The local CA and server certificate made by tools/make-local-certs.sh, once per process.
/// Holds ca.crt, server.crt and server.key.
const std::string& TestCertificates();

} // namespace flarewisp::server::test
