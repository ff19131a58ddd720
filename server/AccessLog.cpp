#include "server/AccessLog.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iterator>

#include "server/JsonReply.h"

namespace flarewisp::server {

namespace {
/// Appends the time as "2026-12-25T17:51:12.345Z".
void AppendTimestamp(std::string& out) {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // The date and time of day change once a second; each thread keeps its last one.
  thread_local std::time_t lastSecond = -1;
  thread_local std::string lastText;
  const std::time_t second = std::chrono::system_clock::to_time_t(now);
  if (second != lastSecond) {
    lastText = fmt::format("{:%Y-%m-%dT%H:%M:%S}", fmt::gmtime(second));
    lastSecond = second;
  }
  const char fraction[] = {'.', static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                           static_cast<char>('0' + ms % 10), 'Z'};
  out += lastText;
  out.append(fraction, sizeof fraction);
}

std::string Timestamp() {
  std::string out;
  AppendTimestamp(out);
  return out;
}

/// Appends a number as JSON writes it (the shortest text that reads back the same).
template <typename Number>
void AppendNumber(std::string& out, Number value) {
  std::array<char, 32> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

/// Appends `text` as a JSON string: quotes, backslashes and control characters escaped,
/// bytes that are not UTF-8 replaced (the path comes from the client).
void AppendJsonString(std::string& out, std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x80 && c != '"' && c != '\\';
      })) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += DumpJson(std::string(text));
}

/// This thread's shard: threads take them in turn, so the event loops get one each.
std::size_t ThreadShard(std::size_t shards) {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t shard = next.fetch_add(1, std::memory_order_relaxed);
  return shard % shards;
}
}  // namespace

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
  bool wrote = false;
  for (Shard& shard : _shards) {
    {
      // Only the swap happens under the shard's lock: its loop never waits while a fifth of a
      // second's lines are copied or written.
      std::lock_guard lock(shard.mutex);
      if (shard.pending.empty()) continue;
      shard.pending.swap(shard.writing);
    }
    *_out << shard.writing;
    shard.writing.clear();  // keeps its capacity for the lines it swaps with next time
    wrote = true;
  }
  if (wrote) *_out << std::flush;
}

void AccessLog::Write(const AccessRecord& record) {
  if (!_out) return;
  // Built by hand: this runs for every request, and a JSON document per line costs more
  // than the request itself.
  // Written straight into this loop's shard: its lock is the loop's own but for the flusher.
  Shard& shard = _shards[ThreadShard(kShards)];
  std::lock_guard lock(shard.mutex);
  std::string& text = shard.pending;
  text += "{\"ts\":\"";
  AppendTimestamp(text);
  text += "\",\"remote\":";
  AppendJsonString(text, record.remote);
  text += ",\"method\":";
  AppendJsonString(text, record.method);
  text += ",\"path\":";
  AppendJsonString(text, record.path);
  text += ",\"endpoint\":";
  AppendJsonString(text, record.endpoint);
  text += ",\"status\":";
  AppendNumber(text, record.status);
  text += ",\"bytes\":";
  AppendNumber(text, record.bytes);
  text += ",\"ms\":";
  AppendNumber(text, std::round(record.seconds * 1e5) / 100);
  text += "}\n";
}

void AccessLog::Event(const std::string& event, const std::string& detail) {
  if (!_out) return;
  const std::string text = DumpJson({{"ts", Timestamp()}, {"event", event}, {"detail", detail}}) + "\n";
  {
    Shard& shard = _shards[ThreadShard(kShards)];
    std::lock_guard lock(shard.mutex);
    shard.pending += text;
  }
  Flush();
}

}  // namespace flarewisp::server
