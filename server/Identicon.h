#pragma once

#include <string_view>

#include "server/PngWriter.h"

namespace flarewisp::server {

/// A square picture for a user id: a left-right symmetric 5x5 pattern in one colour from the
/// id's SHA-256, on a light background. The same id always gives the same picture.
RgbImage MakeIdenticon(std::string_view userID, int size = 200);

}  // namespace flarewisp::server
