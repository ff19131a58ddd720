#pragma once
// The system's font lookup (fontconfig where there is one), for fonts outside the usual folders.
#include <string>

namespace SystemFonts {
/// The file of `family` (regular or bold) as the system resolves it. With `exactFamily`, only a
/// font of that family is taken (fontconfig otherwise answers with its nearest substitute).
/// Empty when there is no such font or no lookup on this platform.
std::string Match(const std::string& family, bool bold, bool exactFamily);
}  // namespace SystemFonts
