#include "server/AccessLog.h"

#include "server/JsonReply.h"

#include <chrono>
#include <cmath>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace flarewisp::server {

namespace {
std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03d}Z", fmt::gmtime(std::chrono::system_clock::to_time_t(now)), ms);
}
} // namespace

AccessLog::AccessLog(std::ostream* out) : _out(out) {
    if (_out) _flusher = std::thread([this] { FlushLoop(); });
}

AccessLog::~AccessLog() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_flusher.joinable()) _flusher.join();
    Flush();
}

void AccessLog::FlushLoop() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        _wake.wait_for(lock, std::chrono::milliseconds(200));
        lock.unlock();
        Flush();
        lock.lock();
    }
}

void AccessLog::Flush() {
    if (!_out) return;
    std::lock_guard write(_writeMutex);
    std::string text;
    {
        std::lock_guard lock(_mutex);
        text.swap(_pending);
    }
    if (!text.empty()) *_out << text << std::flush;
}

void AccessLog::Write(const AccessRecord& record) {
    if (!_out) return;
    const nlohmann::json line = {{"ts", Timestamp()},          {"remote", record.remote},
                                 {"method", record.method},    {"path", record.path},
                                 {"endpoint", record.endpoint}, {"status", record.status},
                                 {"bytes", record.bytes},      {"ms", std::round(record.seconds * 1e5) / 100}};
    const std::string text = DumpJson(line) + "\n";
    std::lock_guard lock(_mutex);
    _pending += text;
}

void AccessLog::Event(const std::string& event, const std::string& detail) {
    if (!_out) return;
    const std::string text = DumpJson({{"ts", Timestamp()}, {"event", event}, {"detail", detail}}) + "\n";
    {
        std::lock_guard lock(_mutex);
        _pending += text;
    }
    Flush();
}

} // namespace flarewisp::server
