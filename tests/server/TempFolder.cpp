/*
 * Makes uniquely named folders that vanish with their owner, and fills one of them with
 * certificates by running a shell script on first use.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace flarewisp::server::test {

TempFolder::TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/flarewisp-server-test.XXXXXX";
  // mkdtemp overwrites the X characters in place, so the pattern must be a writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  _path = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(_path, ignored);
}

const std::string& TestCertificates() {
  static TempFolder folder;
  static const std::string path = [] {
    const std::string command = std::string("bash '") + FLAREWISP_SOURCE_DIR + "/tools/make-local-certs.sh' '" +
                                folder.Path() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("make-local-certs.sh failed");
    return folder.Path();
  }();
  return path;
}

}  // namespace flarewisp::server::test
