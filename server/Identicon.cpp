/*
 * Hashes the user id once and spends separate digest bytes on separate choices: the first two pick
 * the cells, the last four pick the colour. MakeIdenticon then walks the pixels and maps each one
 * back to its cell. Nothing else but the size feeds the picture, so changing a constant here
 * redraws it for existing ids.
 */
#include "server/Identicon.h"

#include <algorithm>
#include <cmath>

#include "server/Crypto.h"

namespace flarewisp::server {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

/// HSL to RGB; hue in [0, 360), saturation and lightness in [0, 1].
Rgb FromHsl(double hue, double saturation, double lightness) {
  const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
  const double h = hue / 60.0;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = c;
    g = x;
  } else if (h < 2) {
    r = x;
    g = c;
  } else if (h < 3) {
    g = c;
    b = x;
  } else if (h < 4) {
    g = x;
    b = c;
  } else if (h < 5) {
    r = x;
    b = c;
  } else {
    r = c;
    b = x;
  }
  const double m = lightness - c / 2;
  const auto channel = [m](double v) {
    return static_cast<std::uint8_t>(std::clamp((v + m) * 255.0 + 0.5, 0.0, 255.0));
  };
  return {channel(r), channel(g), channel(b)};
}

}  // namespace

RgbImage MakeIdenticon(std::string_view userID, int size) {
  constexpr int kCells = 5;
  const Sha256Digest digest = Sha256(userID);
  // Two bytes give 0 to 65535, and the modulo keeps the hue below the 360 that FromHsl needs:
  // bytes 1 and 200 make 456, so 96.
  const double hue = ((digest[28] << 8) | digest[29]) % 360;
  const Rgb foreground = FromHsl(hue, 0.55 + digest[30] % 30 / 100.0, 0.45 + digest[31] % 15 / 100.0);
  const Rgb background{240, 240, 240};

  // Columns 0-2 come from the hash; columns 3 and 4 mirror 1 and 0.
  bool cells[kCells][kCells] = {};
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < 3; ++column) {
      const int bit = row * 3 + column;
      const bool on = (digest[bit / 8] >> (bit % 8)) & 1;
      cells[row][column] = on;
      cells[row][kCells - 1 - column] = on;
    }
  }

  RgbImage image;
  image.width = size;
  image.height = size;
  image.pixels.resize(static_cast<std::size_t>(size) * size * 3);
  // For size 200 the margin is 16, a cell is (200 - 32) / 5 = 33 and the offset (200 - 165) / 2 =
  // 17, which centres the grid.
  const int margin = size / 12;
  // At least 1, because the loop below divides by it.
  const int cell = std::max(1, (size - 2 * margin) / kCells);
  const int offset = (size - cell * kCells) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The right half reads the left half's pixel, so the picture mirrors exactly.
      const int mx = x < size / 2 ? x : size - 1 - x;
      const int cx = (mx - offset) / cell;
      const int cy = (y - offset) / cell;
      // Division truncates toward zero, so a pixel just left of the grid also gets cx 0; the
      // offset tests keep it out.
      const bool inside = mx >= offset && y >= offset && cx < kCells && cy < kCells;
      const Rgb& colour = inside && cells[cy][cx] ? foreground : background;
      std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * size + x) * 3];
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
  return image;
}

}  // namespace flarewisp::server
