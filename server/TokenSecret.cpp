#include "server/TokenSecret.h"

#include "server/Crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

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

} // namespace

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
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); // another process made it first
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
    return secret;
}

} // namespace flarewisp::server
