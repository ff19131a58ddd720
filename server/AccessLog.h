#pragma once

#include <mutex>
#include <ostream>
#include <string>

namespace flarewisp::server {

/// One line of the access log. Carries no header values, query strings or bodies, so no
/// token or form field ever reaches the log.
struct AccessRecord {
    std::string remote;
    std::string method;
    std::string path;
    std::string endpoint;
    int status = 0;
    std::size_t bytes = 0;
    double seconds = 0;
};

/// Writes JSON lines to a stream (stderr in the service). Thread-safe.
class AccessLog {
public:
    explicit AccessLog(std::ostream* out) : out_(out) {}

    void Write(const AccessRecord& record);

    /// A free-form event line ({"event": ..., "detail": ...}), for start-up and failures.
    void Event(const std::string& event, const std::string& detail);

private:
    std::mutex mutex_;
    std::ostream* out_;
};

} // namespace flarewisp::server
