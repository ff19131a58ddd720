#pragma once
// The simulator's trace: one JSON object a line. Numbers are written the same way on every run
// and machine (fixed formats, no locale), so equal runs give equal bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

/// One trace line being built: {"t":…,"frame":…,"ev":…, fields…}.
class TraceLine {
 public:
  /// `t` in seconds of simulated time, written with 4 decimals.
  TraceLine(std::string_view ev, double t, std::uint64_t frame);
  TraceLine& Int(std::string_view key, std::int64_t value);
  /// Six significant digits; non-finite values are written as null.
  TraceLine& Num(std::string_view key, double value);
  TraceLine& Str(std::string_view key, std::string_view value);
  TraceLine& Bool(std::string_view key, bool value);
  /// A two-number array [x, y].
  TraceLine& Pair(std::string_view key, double x, double y);
  /// A value already written as JSON (an object of fields).
  TraceLine& Raw(std::string_view key, std::string_view json);
  /// The finished line, without the line break.
  std::string Finish() const { return _text + "}"; }

  /// The number format of every trace value.
  static std::string FormatNumber(double value);

 private:
  void Key(std::string_view key);
  std::string _text;
};

/// Where trace lines go: a file, standard output, or nowhere.
class TraceWriter {
 public:
  TraceWriter() = default;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  ~TraceWriter();

  /// "-" is standard output. False with a reason when the file cannot be created.
  bool Open(const std::string& path, std::string& error);
  bool enabled() const { return _out != nullptr; }
  void Write(const TraceLine& line);
  /// False when a write failed (disk full, closed pipe).
  bool Close();
  std::uint64_t linesWritten() const { return _lines; }

 private:
  std::FILE* _out = nullptr;
  bool _ownsFile = false;
  bool _failed = false;
  std::uint64_t _lines = 0;
};
