#include "engine/Letterbox.h"

#include <algorithm>
#include <cmath>

Letterbox Letterbox::Fit(int gameW, int gameH, int outputW, int outputH) {
  Letterbox b;
  b.gameW = std::max(1, gameW);
  b.gameH = std::max(1, gameH);
  outputW = std::max(1, outputW);
  outputH = std::max(1, outputH);
  b.scale = std::min(static_cast<float>(outputW) / static_cast<float>(b.gameW),
                     static_cast<float>(outputH) / static_cast<float>(b.gameH));
  b.w = std::clamp(static_cast<int>(std::lround(static_cast<float>(b.gameW) * b.scale)), 1, outputW);
  b.h = std::clamp(static_cast<int>(std::lround(static_cast<float>(b.gameH) * b.scale)), 1, outputH);
  b.x = (outputW - b.w) / 2;
  b.y = (outputH - b.h) / 2;
  return b;
}

void Letterbox::ScreenFor(int outputW, int outputH, int& gameW, int& gameH, bool allowTaller, int aspectW,
                          int aspectH) {
  outputW = std::max(1, outputW);
  outputH = std::max(1, outputH);
  // Wider than the aspect: full height, width from it. Narrower: full width, height from it.
  if (static_cast<long long>(outputW) * aspectH >= static_cast<long long>(outputH) * aspectW) {
    gameH = outputH;
    gameW = std::max(1, static_cast<int>(std::lround(static_cast<double>(outputH) * aspectW / aspectH)));
  } else {
    gameW = outputW;
    gameH = allowTaller ? outputH
                        : std::max(1, static_cast<int>(std::lround(static_cast<double>(outputW) * aspectH / aspectW)));
  }
}

bool Letterbox::ToGame(Vector2 output, Vector2& game) const {
  const float left = output.x - static_cast<float>(x), top = output.y - static_cast<float>(y);
  if (left < 0 || top < 0 || left >= static_cast<float>(w) || top >= static_cast<float>(h)) return false;
  game = ToGameClamped(output);
  return true;
}

Vector2 Letterbox::ToGameClamped(Vector2 output) const {
  const float left = std::clamp(output.x - static_cast<float>(x), 0.0f, static_cast<float>(w));
  const float top = std::clamp(output.y - static_cast<float>(y), 0.0f, static_cast<float>(h));
  const float kx = static_cast<float>(gameW) / static_cast<float>(w),
              ky = static_cast<float>(gameH) / static_cast<float>(h);
  return {left * kx, static_cast<float>(gameH) - top * ky};
}
