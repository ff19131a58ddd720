#include "game/RunRecord.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr char kMagic[4] = {'F', 'W', 'R', 'R'};

// The web toolchain's library has no BitCast yet.
template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// Frame flags.
constexpr std::uint8_t kPaused = 1, kTouches = 2, kKeys = 4, kAds = 8;

class Writer {
 public:
  void Byte(std::uint8_t b) { _out.push_back(static_cast<char>(b)); }
  void Varint(std::uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<std::uint8_t>(v));
  }
  void Signed(std::int64_t v) { Varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void F32(float f) { U64(BitCast<std::uint32_t>(f)); }
  void F64(double d) { U64(BitCast<std::uint64_t>(d)); }
  void Text(const std::string& s) {
    Varint(s.size());
    _out += s;
  }
  std::string& out() { return _out; }

 private:
  std::string _out;
};

class Reader {
 public:
  explicit Reader(const std::string& in) : _in(in) {}
  bool ok() const { return _ok; }
  bool atEnd() const { return _pos == _in.size(); }
  std::uint8_t Byte() {
    if (_pos >= _in.size()) return (_ok = false), 0;
    return static_cast<std::uint8_t>(_in[_pos++]);
  }
  std::uint64_t Varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = Byte();
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    _ok = false;
    return 0;
  }
  std::int64_t Signed() {
    const std::uint64_t z = Varint();
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    return v;
  }
  float F32() { return BitCast<float>(static_cast<std::uint32_t>(U64())); }
  double F64() { return BitCast<double>(U64()); }
  std::string Text(std::size_t limit) {
    const std::uint64_t n = Varint();
    if (n > limit || n > _in.size() - _pos) return (_ok = false), std::string();
    std::string s = _in.substr(_pos, n);
    _pos += n;
    return s;
  }

 private:
  const std::string& _in;
  std::size_t _pos = 0;
  bool _ok = true;
};

void WriteFrames(Writer& w, const std::vector<TapeFrame>& frames) {
  w.Varint(frames.size());
  std::int64_t previousTicks = 0;
  std::int32_t lastX = 0, lastY = 0;
  for (const TapeFrame& f : frames) {
    std::uint8_t flags = 0;
    if (f.paused) flags |= kPaused;
    if (!f.touches.empty()) flags |= kTouches;
    if (!f.keys.empty()) flags |= kKeys;
    if (!f.ads.empty()) flags |= kAds;
    w.Byte(flags);
    // Frame times change little from one frame to the next: the difference is small.
    w.Signed(static_cast<std::int64_t>(f.ticks) - previousTicks);
    previousTicks = f.ticks;
    if (flags & kTouches) {
      w.Varint(f.touches.size());
      for (const TapeTouch& t : f.touches) {
        w.Byte(static_cast<std::uint8_t>(t.kind));
        w.Byte(t.finger);
        w.Signed(static_cast<std::int64_t>(t.x) - lastX);
        w.Signed(static_cast<std::int64_t>(t.y) - lastY);
        lastX = t.x;
        lastY = t.y;
      }
    }
    if (flags & kKeys) {
      w.Varint(f.keys.size());
      for (const std::string& k : f.keys) w.Text(k);
    }
    if (flags & kAds) {
      w.Varint(f.ads.size());
      for (std::uint8_t a : f.ads) w.Byte(a);
    }
  }
}

bool ReadFrames(Reader& r, std::vector<TapeFrame>& frames, std::string& error) {
  const std::uint64_t count = r.Varint();
  if (!r.ok() || count > RunRecord::kMaxFrames) return (error = "too many frames"), false;
  frames.clear();
  frames.reserve(count);
  std::int64_t ticks = 0;
  std::int64_t lastX = 0, lastY = 0;
  for (std::uint64_t i = 0; i < count && r.ok(); ++i) {
    TapeFrame f;
    const std::uint8_t flags = r.Byte();
    if (flags & ~(kPaused | kTouches | kKeys | kAds)) return (error = "unknown frame flags"), false;
    f.paused = flags & kPaused;
    ticks += r.Signed();
    if (ticks < 0 || ticks > 0xFFFFFFFFll) return (error = "frame time out of range"), false;
    f.ticks = static_cast<std::uint32_t>(ticks);
    if (flags & kTouches) {
      const std::uint64_t n = r.Varint();
      if (n == 0 || n > 64) return (error = "touch count out of range"), false;
      for (std::uint64_t k = 0; k < n && r.ok(); ++k) {
        TapeTouch t;
        const std::uint8_t kind = r.Byte();
        if (kind > static_cast<std::uint8_t>(TapeTouch::Kind::Cancel)) return (error = "unknown touch phase"), false;
        t.kind = static_cast<TapeTouch::Kind>(kind);
        t.finger = r.Byte();
        lastX += r.Signed();
        lastY += r.Signed();
        constexpr std::int64_t kLimit = 1 << 30;
        if (lastX < -kLimit || lastX > kLimit || lastY < -kLimit || lastY > kLimit)
          return (error = "touch position out of range"), false;
        t.x = static_cast<std::int32_t>(lastX);
        t.y = static_cast<std::int32_t>(lastY);
        f.touches.push_back(t);
      }
    }
    if (flags & kKeys) {
      const std::uint64_t n = r.Varint();
      if (n == 0 || n > 16) return (error = "key count out of range"), false;
      for (std::uint64_t k = 0; k < n && r.ok(); ++k) f.keys.push_back(r.Text(32));
    }
    if (flags & kAds) {
      const std::uint64_t n = r.Varint();
      if (n == 0 || n > 4) return (error = "ad outcome count out of range"), false;
      for (std::uint64_t k = 0; k < n && r.ok(); ++k) {
        const std::uint8_t a = r.Byte();
        if (a > static_cast<std::uint8_t>(AdResult::Finished)) return (error = "unknown ad outcome"), false;
        f.ads.push_back(a);
      }
    }
    frames.push_back(std::move(f));
  }
  if (!r.ok()) return (error = "the record ends inside a frame"), false;
  return true;
}

}  // namespace

double RunRecord::SimulatedSeconds() const {
  double seconds = 0;
  for (const TapeFrame& f : frames)
    if (!f.paused)
      seconds += std::min(static_cast<double>(f.ticks) / TapeFrame::kTicksPerSecond, static_cast<double>(maxFrameTime));
  return seconds;
}

std::string EncodeRunRecord(const RunRecord& record) {
  Writer w;
  w.Text(record.gameVersion);
  w.U64(record.contentVersion);
  w.F32(record.fixedStep);
  w.F32(record.maxFrameTime);
  w.Varint(static_cast<std::uint32_t>(record.screenWidth));
  w.Varint(static_cast<std::uint32_t>(record.screenHeight));
  w.U64(record.levelSeed);
  w.Varint(record.levelDraws);
  w.U64(record.globalSeed);
  w.Varint(record.globalDraws);
  w.Byte(record.adMode);
  w.F64(record.adFillDelay);
  w.F64(record.adFailureRate);
  w.Signed(record.startHighScore);
  w.Signed(record.startCoins);
  w.Signed(record.startGamesPlayed);
  w.Signed(record.score);
  WriteFrames(w, record.frames);

  const std::string& body = w.out();
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string out(sizeof kMagic + 1 + size, '\0');
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  out[sizeof kMagic] = static_cast<char>(RunRecord::kFormat);
  auto* dest = reinterpret_cast<Bytef*>(out.data() + sizeof kMagic + 1);
  compress2(dest, &size, reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()), 9);
  out.resize(sizeof kMagic + 1 + size);
  return out;
}

bool DecodeRunRecord(const std::string& bytes, RunRecord& out, std::string& error) {
  if (bytes.size() > RunRecord::kMaxBytes) return (error = "the record is too large"), false;
  if (bytes.size() < sizeof kMagic + 1 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return (error = "not a run record"), false;
  if (static_cast<std::uint8_t>(bytes[sizeof kMagic]) != RunRecord::kFormat)
    return (error = "a run record of another format"), false;

  // Inflated in steps, so a small bomb cannot grow past the limit.
  constexpr std::size_t kMaxBody = 32 * 1024 * 1024;
  std::string body;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return (error = "cannot inflate"), false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + sizeof kMagic + 1));
  z.avail_in = static_cast<uInt>(bytes.size() - sizeof kMagic - 1);
  int status = Z_OK;
  char chunk[16384];
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    body.append(chunk, sizeof chunk - z.avail_out);
    if (body.size() > kMaxBody) status = Z_MEM_ERROR;
  }
  const bool complete = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!complete) return (error = "the record's data is broken"), false;

  Reader r(body);
  RunRecord rec;
  rec.gameVersion = r.Text(64);
  rec.contentVersion = r.U64();
  rec.fixedStep = r.F32();
  rec.maxFrameTime = r.F32();
  const std::uint64_t w = r.Varint(), h = r.Varint();
  rec.levelSeed = r.U64();
  rec.levelDraws = r.Varint();
  rec.globalSeed = r.U64();
  rec.globalDraws = r.Varint();
  rec.adMode = r.Byte();
  rec.adFillDelay = r.F64();
  rec.adFailureRate = r.F64();
  const std::int64_t high = r.Signed(), coins = r.Signed(), games = r.Signed(), score = r.Signed();
  if (!r.ok()) return (error = "the record's header is cut short"), false;
  if (!(rec.fixedStep >= 0.001f && rec.fixedStep <= 0.1f) || !(rec.maxFrameTime > 0 && rec.maxFrameTime <= 1))
    return (error = "the record's step or frame limit is out of range"), false;
  if (w < 16 || h < 16 || w > 16384 || h > 16384) return (error = "the record's screen is out of range"), false;
  if (rec.levelDraws > RunRecord::kMaxDraws || rec.globalDraws > RunRecord::kMaxDraws)
    return (error = "the record's random draws are out of range"), false;
  if (rec.adMode > 2 || !(rec.adFillDelay >= 0 && rec.adFillDelay <= 3600) ||
      !(rec.adFailureRate >= 0 && rec.adFailureRate <= 1))
    return (error = "the record's ad settings are out of range"), false;
  constexpr std::int64_t kMaxValue = 1'000'000'000;
  for (std::int64_t v : {high, coins, games, score})
    if (v < 0 || v > kMaxValue) return (error = "the record's scores are out of range"), false;
  rec.screenWidth = static_cast<std::int32_t>(w);
  rec.screenHeight = static_cast<std::int32_t>(h);
  rec.startHighScore = static_cast<std::int32_t>(high);
  rec.startCoins = static_cast<std::int32_t>(coins);
  rec.startGamesPlayed = static_cast<std::int32_t>(games);
  rec.score = static_cast<std::int32_t>(score);
  if (!ReadFrames(r, rec.frames, error)) return false;
  if (!r.atEnd()) return (error = "trailing bytes after the record"), false;
  out = std::move(rec);
  return true;
}

bool WriteRunRecordFile(const std::string& path, const RunRecord& record, std::string& error) {
  const std::string bytes = EncodeRunRecord(record);
  // Written beside and renamed over, so a crash never leaves half a record.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return (error = "cannot write " + temporary), false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) return (error = "cannot write " + path + ": " + ec.message()), false;
  return true;
}

bool ReadRunRecordFile(const std::string& path, RunRecord& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return (error = "cannot read " + path), false;
  std::ostringstream text;
  text << in.rdbuf();
  if (!DecodeRunRecord(text.str(), out, error)) return (error = path + ": " + error), false;
  return true;
}

std::uint64_t ContentVersion(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  // FNV-1a, 64 bits.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      h ^= static_cast<unsigned char>(data[i]);
      h *= 0x100000001b3ull;
    }
  };
  for (const auto& file : files) {
    const std::string name = std::filesystem::relative(file, folder, ec).generic_string();
    mix(name.data(), name.size() + 1);
    // Read whole (a stream copy goes a character at a time, much of a page's start).
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string b(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
    b.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    mix(b.data(), b.size());
  }
  return h;
}
