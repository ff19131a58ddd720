#pragma once

#include <optional>
#include <string>

#include "server/PngWriter.h"

namespace flarewisp::server::test {

/// Reads back an 8-bit RGB, filter-0 PNG as EncodePng writes it, checking the signature,
/// every chunk CRC and the zlib stream. Nothing when any check fails.
std::optional<RgbImage> DecodeSimplePng(const std::string& png);

}  // namespace flarewisp::server::test
