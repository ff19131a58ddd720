#include "server/TokenSecret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "server/Crypto.h"

namespace flarewisp::server {

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string ReadAll(int fd, const std::string& path) {
  std::string data;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read token secret file " + path + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > 4096) throw std::runtime_error("token secret file " + path + " is too large");
  }
  return data;
}

/// Estimated bits of entropy in `secret`, from its character frequencies, with no credit for a
/// text that is one short piece repeated ("abab...", "0000...").
double EstimatedEntropyBits(const std::string& secret) {
  for (std::size_t period = 1; period <= secret.size() / 2; ++period) {
    bool repeats = true;
    for (std::size_t i = period; i < secret.size() && repeats; ++i) repeats = secret[i] == secret[i - period];
    if (repeats) return 0;
  }
  std::array<std::size_t, 256> counts{};
  for (const char c : secret) ++counts[static_cast<unsigned char>(c)];
  double bitsPerChar = 0;
  for (const std::size_t count : counts) {
    if (count == 0) continue;
    const double p = static_cast<double>(count) / static_cast<double>(secret.size());
    bitsPerChar -= p * std::log2(p);
  }
  return bitsPerChar * static_cast<double>(secret.size());
}

}  // namespace

bool IsStrongTokenSecret(const std::string& secret) {
  // 32 random bytes in hex estimate at about 240 bits; 128 leaves room for other encodings.
  return secret.size() >= 32 && EstimatedEntropyBits(secret) >= 128;
}

std::string LoadOrCreateTokenSecret(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    const std::string secret = HexEncode(RandomBytes(32));
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      const std::string line = secret + "\n";
      const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
      close(fd);
      if (!ok) {
        unlink(path.c_str());
        throw std::runtime_error("cannot write token secret file " + path);
      }
      return secret;
    }
    if (errno != EEXIST) {
      throw std::runtime_error("cannot create token secret file " + path + ": " + std::strerror(errno));
    }
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // another process made it first
  }
  if (fd < 0) throw std::runtime_error("cannot open token secret file " + path + ": " + std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) {
    close(fd);
    throw std::runtime_error("token secret file " + path + " is readable by others; chmod 600 it");
  }
  std::string secret;
  try {
    secret = Trimmed(ReadAll(fd, path));
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  if (secret.size() < 32) throw std::runtime_error("token secret file " + path + " holds fewer than 32 characters");
  if (!IsStrongTokenSecret(secret)) {
    throw std::runtime_error("token secret file " + path +
                             " looks guessable (repeated or low-entropy text); write 32 random bytes in hex, e.g. "
                             "openssl rand -hex 32");
  }
  return secret;
}

}  // namespace flarewisp::server
