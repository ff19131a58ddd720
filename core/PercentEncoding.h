#pragma once

#include <string>
#include <string_view>

/// Percent-encodes every byte but ASCII letters, digits and the punctuation in `keep` (by default
/// the rest of the URL's unreserved characters), with upper-case hex digits.
std::string PercentEncode(std::string_view text, std::string_view keep = "-._~");
