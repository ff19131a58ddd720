#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace flarewisp::server {

/// A reply from the static folder, independent of the HTTP layer that sends it.
struct StaticReply {
  int status = 404;
  std::string contentType;
  std::string contentEncoding;  ///< "br" or "gzip" when a precompressed sibling was sent.
  std::string cacheControl;
  bool varyEncoding = false;  ///< The reply depends on Accept-Encoding.
  std::string body;
};

/// Serves the files of one folder (the web build of the game) at "/". Paths are decoded,
/// resolved and confined to the folder, so "..", encoded slashes or symbolic links cannot
/// reach anything outside it. "file.br" / "file.gz" siblings are sent when the client accepts
/// them. index.html is never cached without revalidation; other files may be cached long.
class StaticFiles {
 public:
  /// Throws std::runtime_error when `root` is not a readable folder.
  explicit StaticFiles(const std::string& root);

  /// The reply for the request path `target` (without its query string).
  StaticReply Serve(std::string_view target, std::string_view acceptEncoding) const;

  /// The MIME type the folder's files are sent with, by extension.
  static std::string ContentType(const std::filesystem::path& file);

  /// True when `acceptEncoding` (an Accept-Encoding header) accepts `coding` with q > 0.
  static bool Accepts(std::string_view acceptEncoding, std::string_view coding);

 private:
  /// The file under the root that `target` names, or an empty path.
  std::filesystem::path Resolve(std::string_view target) const;

  /// `file` resolved, when it is a regular file inside the root; else an empty path.
  std::filesystem::path Confine(const std::filesystem::path& file) const;

  std::filesystem::path _root;
};

}  // namespace flarewisp::server
