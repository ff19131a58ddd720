#include "app/sim/TraceWriter.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>

std::string TraceLine::FormatNumber(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return "0";  // no "-0"
  return fmt::format("{:.6g}", value);
}

TraceLine::TraceLine(std::string_view ev, double t, std::uint64_t frame) {
  _text.reserve(160);
  _text += fmt::format("{{\"t\":{:.4f},\"frame\":{}", t, frame);
  Str("ev", ev);
}

void TraceLine::Key(std::string_view key) {
  _text += ",\"";
  _text += key;
  _text += "\":";
}

TraceLine& TraceLine::Int(std::string_view key, std::int64_t value) {
  Key(key);
  _text += fmt::format("{}", value);
  return *this;
}

TraceLine& TraceLine::Num(std::string_view key, double value) {
  Key(key);
  _text += FormatNumber(value);
  return *this;
}

TraceLine& TraceLine::Str(std::string_view key, std::string_view value) {
  Key(key);
  // nlohmann escapes quotes, backslashes and control characters; invalid UTF-8 is replaced.
  _text += nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return *this;
}

TraceLine& TraceLine::Bool(std::string_view key, bool value) {
  Key(key);
  _text += value ? "true" : "false";
  return *this;
}

TraceLine& TraceLine::Pair(std::string_view key, double x, double y) {
  Key(key);
  _text += "[" + FormatNumber(x) + "," + FormatNumber(y) + "]";
  return *this;
}

TraceLine& TraceLine::Raw(std::string_view key, std::string_view json) {
  Key(key);
  _text += json;
  return *this;
}

TraceWriter::~TraceWriter() { Close(); }

bool TraceWriter::Open(const std::string& path, std::string& error) {
  Close();
  if (path == "-") {
    _out = stdout;
    _ownsFile = false;
    return true;
  }
  _out = std::fopen(path.c_str(), "wb");
  if (!_out) {
    error = "cannot write trace " + path + ": " + std::strerror(errno);
    return false;
  }
  _ownsFile = true;
  return true;
}

void TraceWriter::Write(const TraceLine& line) {
  if (!_out) return;
  const std::string text = line.Finish();
  if (std::fwrite(text.data(), 1, text.size(), _out) != text.size() || std::fputc('\n', _out) == EOF) _failed = true;
  ++_lines;
}

bool TraceWriter::Close() {
  if (!_out) return !_failed;
  if (std::fflush(_out) != 0) _failed = true;
  if (_ownsFile && std::fclose(_out) != 0) _failed = true;
  _out = nullptr;
  _ownsFile = false;
  return !_failed;
}
