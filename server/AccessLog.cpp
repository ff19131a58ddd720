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

void AccessLog::Write(const AccessRecord& record) {
    if (!out_) return;
    const nlohmann::json line = {{"ts", Timestamp()},          {"remote", record.remote},
                                 {"method", record.method},    {"path", record.path},
                                 {"endpoint", record.endpoint}, {"status", record.status},
                                 {"bytes", record.bytes},      {"ms", std::round(record.seconds * 1e5) / 100}};
    const std::string text = DumpJson(line) + "\n";
    std::lock_guard lock(mutex_);
    *out_ << text << std::flush;
}

void AccessLog::Event(const std::string& event, const std::string& detail) {
    if (!out_) return;
    const std::string text = DumpJson({{"ts", Timestamp()}, {"event", event}, {"detail", detail}}) + "\n";
    std::lock_guard lock(mutex_);
    *out_ << text << std::flush;
}

} // namespace flarewisp::server
