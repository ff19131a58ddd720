#include "server/StaticFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "server/FormFields.h"

namespace flarewisp::server {

namespace fs = std::filesystem;

namespace {

/// Percent-decodes a path; nothing for a bad escape or a NUL.
std::optional<std::string> DecodePath(std::string_view text) {
  std::string out;
  if (!PercentDecode(text, out, false) || out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

// In blocks: the web build's code is megabytes, sent before its page can start.
bool ReadWholeFile(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  constexpr std::size_t kBlock = 1 << 16;
  out.clear();
  while (in) {
    const std::size_t at = out.size();
    out.resize(at + kBlock);
    in.read(out.data() + at, static_cast<std::streamsize>(kBlock));
    out.resize(at + static_cast<std::size_t>(in.gcount()));
  }
  return !in.bad();
}

bool IsRegularFile(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error);
}

/// True when the file name carries a content hash (a run of 8 or more hex digits), so its
/// content never changes under that name.
bool HasHashedName(const fs::path& file) {
  const std::string name = file.filename().string();
  int run = 0;
  for (const char c : name) {
    run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    if (run >= 8) return true;
  }
  return false;
}

}  // namespace

StaticFiles::StaticFiles(const std::string& root) {
  std::error_code error;
  _root = fs::canonical(root, error);
  if (error || !fs::is_directory(_root, error)) throw std::runtime_error("--web-root is not a folder: " + root);
}

std::string StaticFiles::ContentType(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".txt", "text/plain; charset=utf-8"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
      {".mp3", "audio/mpeg"},
      {".webmanifest", "application/manifest+json"},
      {".map", "application/json"},
  };
  for (const auto& [extension, type] : kTypes) {
    if (ext == extension) return std::string(type);
  }
  return "application/octet-stream";
}

bool StaticFiles::Accepts(std::string_view header, std::string_view coding) {
  std::size_t at = 0;
  while (at <= header.size()) {
    std::size_t end = header.find(',', at);
    if (end == std::string_view::npos) end = header.size();
    std::string_view item = header.substr(at, end - at);
    at = end + 1;
    const std::size_t semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name.size() != coding.size() || !std::equal(name.begin(), name.end(), coding.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      continue;
    }
    if (semicolon == std::string_view::npos) return true;
    std::string_view params = item.substr(semicolon + 1);
    const std::size_t q = params.find("q=");
    if (q == std::string_view::npos) return true;
    // q=0, q=0.0, q=0.000 refuse the coding; anything else accepts it.
    std::string_view value = params.substr(q + 2);
    const std::size_t stop = value.find_first_not_of("0123456789.");
    value = value.substr(0, stop);
    return value.find_first_not_of("0.") != std::string_view::npos;
  }
  return false;
}

fs::path StaticFiles::Resolve(std::string_view target) const {
  const auto decoded = DecodePath(target);
  if (!decoded || decoded->empty() || decoded->front() != '/') return {};
  if (decoded->find('\\') != std::string::npos) return {};
  // Refuse any ".." segment outright rather than relying on resolution alone.
  fs::path relative = fs::path(decoded->substr(1)).lexically_normal();
  for (const auto& part : relative) {
    if (part == "..") return {};
  }
  fs::path file = _root / relative;
  std::error_code error;
  if (fs::is_directory(file, error)) file /= "index.html";
  return Confine(file);
}

fs::path StaticFiles::Confine(const fs::path& file) const {
  std::error_code error;
  const fs::path resolved = fs::canonical(file, error);
  if (error) return {};
  // Symbolic links may point anywhere; only what lands inside the root is served.
  const auto [rootEnd, unused] = std::mismatch(_root.begin(), _root.end(), resolved.begin(), resolved.end());
  if (rootEnd != _root.end() || resolved == _root) return {};
  if (!IsRegularFile(resolved)) return {};
  return resolved;
}

StaticReply StaticFiles::Serve(std::string_view target, std::string_view acceptEncoding) const {
  StaticReply reply;
  const fs::path file = Resolve(target);
  if (file.empty()) return reply;
  reply.contentType = ContentType(file);
  // Pages are revalidated so a new build shows at once; hashed assets never change.
  if (file.extension() == ".html")
    reply.cacheControl = "no-cache";
  else if (HasHashedName(file))
    reply.cacheControl = "public, max-age=31536000, immutable";
  else
    reply.cacheControl = "public, max-age=3600";
  for (const auto& [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
    const fs::path sibling = Confine(file.string() + suffix);
    if (sibling.empty()) continue;
    reply.varyEncoding = true;
    if (Accepts(acceptEncoding, coding) && ReadWholeFile(sibling, reply.body)) {
      reply.contentEncoding = coding;
      reply.status = 200;
      return reply;
    }
  }
  if (!ReadWholeFile(file, reply.body)) {
    reply.status = 404;
    reply.body.clear();
    return reply;
  }
  reply.status = 200;
  return reply;
}

}  // namespace flarewisp::server
