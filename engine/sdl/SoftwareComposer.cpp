#include "engine/sdl/SoftwareComposer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Byte levels of the texture path (colour and alpha modulation), so both paths look alike.
float Level(float v) {
  return static_cast<float>(static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f;
}

std::uint8_t* Row(std::uint32_t* pixels, int pitch, int y) {
  return reinterpret_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
}
const std::uint8_t* Row(const std::uint32_t* pixels, int pitch, int y) {
  return reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
}

/// Taps that sample a source of `from` pixels at `to` output pixels, each output pixel taking
/// bilinear samples at its centre (in source pixels) moved back by each of the offsets.
template <std::size_t N>
void MakeTaps(int from, int to, float scale, const float (&offsets)[N], std::vector<SoftwareComposer::Tap>& taps) {
  taps.clear();
  for (int i = 0; i < to; ++i)
    for (float o : offsets) {
      const float p = std::clamp((i + 0.5f - o) * scale - 0.5f, 0.0f, static_cast<float>(from - 1));
      const int i0 = static_cast<int>(p), i1 = std::min(i0 + 1, from - 1);
      const float f = p - static_cast<float>(i0);
      taps.push_back({i0, 1 - f});
      taps.push_back({i1, f});
    }
}
}  // namespace

void SoftwareComposer::Resize(int width, int height) {
  if (width == _width && height == _height) return;
  _width = width;
  _height = height;
  _qw = std::max(1, width / 4);
  _qh = std::max(1, height / 4);
  _ew = std::max(1, _qw / 2);
  _eh = std::max(1, _qh / 2);
  _quarter.assign(static_cast<std::size_t>(_qw) * _qh * 3, 0);
  _bloom.assign(_quarter.size(), 0);
  _eighth.assign(static_cast<std::size_t>(_ew) * _eh * 3, 0);
  _wide.assign(static_cast<std::size_t>(_qh) * width * 4, 0);
  _haloRows.assign(static_cast<std::size_t>(_eh) * _qw * 3, 0);
  _bloomRowMax.assign(static_cast<std::size_t>(_qh), 0);
  _columnSums.assign(static_cast<std::size_t>(width) * 4, 0);
  // The halo: the eighth copy four times, 1.5 quarter pixels off diagonally. Four diagonal
  // bilinear samples are the product of two offsets along each axis, so the halo is separable.
  const float d = 1.5f;
  const float offsets[2] = {-d, d};
  MakeTaps(_ew, _qw, 0.5f, offsets, _haloX);
  MakeTaps(_eh, _qh, 0.5f, offsets, _haloY);
  _vignetteIntensity = -1;
}

void SoftwareComposer::MakeVignette(float intensity) {
  if (intensity == _vignetteIntensity && !_vignette.empty()) return;
  _vignetteIntensity = intensity;
  const int w = _width, h = _height;
  _vignette.assign(static_cast<std::size_t>(w) * h * 4, 255);
  if (intensity <= 0) return;
  const float level = Level(intensity);
  // Symmetric about both middle lines: one corner is computed and mirrored into the others.
  const float invRadius = 1 / std::sqrt(2.0f);
  for (int y = 0; y < (h + 1) / 2; ++y)
    for (int x = 0; x < (w + 1) / 2; ++x) {
      float u = (x + 0.5f) / w * 2 - 1, v = (y + 0.5f) / h * 2 - 1;
      float r = std::sqrt(u * u + v * v) * invRadius;
      float t = std::clamp((r - 0.35f) / 0.65f, 0.0f, 1.0f);
      const float a = Level(t * t * (3 - 2 * t)) * level;  // black at this opacity
      const auto f = static_cast<std::uint8_t>(std::clamp(static_cast<int>(256 * (1 - a) + 0.5f) - 1, 0, 255));
      for (int yy : {y, h - 1 - y})
        for (int xx : {x, w - 1 - x}) {
          std::uint8_t* p = &_vignette[(static_cast<std::size_t>(yy) * w + xx) * 4];
          p[0] = p[1] = p[2] = f;  // B, G, R; alpha is kept
        }
    }
}

void SoftwareComposer::MakeBloom(const std::uint32_t* pixels, int pitch, const PostProcessProfile& profile) {
  // Quarter size, each pixel the mean of the middle 2×2 of its 4×4 block (what a linear filter
  // takes when it shrinks by four): the two rows summed per byte first, then two pixels across;
  // then the bright pass.
  const bool high = profile.bloomThreshold >= 0.5f;
  const int bytes = _qw * 16;
  for (int qy = 0; qy < _qh; ++qy) {
    std::uint32_t* __restrict sums = _columnSums.data();
    std::fill(sums, sums + bytes, 0u);
    for (int dy = 1; dy < 3; ++dy) {
      const std::uint8_t* __restrict row = Row(pixels, pitch, qy * 4 + dy);
      for (int i = 0; i < bytes; ++i) sums[i] += row[i];
    }
    float* q = &_quarter[static_cast<std::size_t>(qy) * _qw * 3];
    for (int qx = 0; qx < _qw; ++qx) {
      const std::uint32_t* s = sums + qx * 16;
      const std::uint32_t channel[3] = {s[6] + s[10], s[5] + s[9], s[4] + s[8]};  // R, G, B of pixels 1 and 2
      for (int c = 0; c < 3; ++c) {
        const float a = static_cast<float>(channel[c]) / 4.0f;
        float b = a * a / 255.0f;
        if (high) b = b * b / 255.0f;
        q[qx * 3 + c] = b;
      }
    }
  }
  // Eighth size from the bright pass, 2×2 means.
  for (int ey = 0; ey < _eh; ++ey) {
    const float* r0 = &_quarter[static_cast<std::size_t>(std::min(ey * 2, _qh - 1)) * _qw * 3];
    const float* r1 = &_quarter[static_cast<std::size_t>(std::min(ey * 2 + 1, _qh - 1)) * _qw * 3];
    float* e = &_eighth[static_cast<std::size_t>(ey) * _ew * 3];
    for (int ex = 0; ex < _ew; ++ex) {
      const int x0 = std::min(ex * 2, _qw - 1) * 3, x1 = std::min(ex * 2 + 1, _qw - 1) * 3;
      for (int c = 0; c < 3; ++c) e[ex * 3 + c] = (r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c]) * 0.25f;
    }
  }
  // The halo across (eighth rows to quarter width), then down.
  for (int ey = 0; ey < _eh; ++ey) {
    const float* e = &_eighth[static_cast<std::size_t>(ey) * _ew * 3];
    float* h = &_haloRows[static_cast<std::size_t>(ey) * _qw * 3];
    for (int qx = 0; qx < _qw; ++qx) {
      float sum[3] = {0, 0, 0};
      for (int t = 0; t < 4; ++t) {
        const Tap& tap = _haloX[static_cast<std::size_t>(qx) * 4 + t];
        for (int c = 0; c < 3; ++c) sum[c] += e[tap.index * 3 + c] * tap.weight;
      }
      for (int c = 0; c < 3; ++c) h[qx * 3 + c] = sum[c];
    }
  }
  // Half the bright pass plus the four halo copies at a quarter each, scaled by the intensity;
  // kept in 1/16 steps of a byte level.
  const float half = Level(0.5f), quarter = Level(0.25f), intensity = Level(profile.bloomIntensity);
  for (int qy = 0; qy < _qh; ++qy) {
    const float* q = &_quarter[static_cast<std::size_t>(qy) * _qw * 3];
    std::uint16_t* out = &_bloom[static_cast<std::size_t>(qy) * _qw * 3];
    std::uint16_t most = 0;
    for (int i = 0; i < _qw * 3; ++i) {
      float halo = 0;
      for (int t = 0; t < 4; ++t) {
        const Tap& tap = _haloY[static_cast<std::size_t>(qy) * 4 + t];
        halo += _haloRows[static_cast<std::size_t>(tap.index) * _qw * 3 + i] * tap.weight;
      }
      const float v = std::min(255.0f, q[i] * half + halo * quarter) * intensity;
      out[i] = static_cast<std::uint16_t>(v * 16 + 0.5f);
      most = std::max(most, out[i]);
    }
    _bloomRowMax[static_cast<std::size_t>(qy)] = most;
  }
}

void SoftwareComposer::WidenBloom() {
  // Output pixel 4k + j sits at quarter position k + (2j - 3) / 8: between two quarter pixels
  // with weights in eighths that repeat every four pixels (the same holds down the rows).
  const std::size_t stride = static_cast<std::size_t>(_width) * 4;
  for (int qy = 0; qy < _qh; ++qy) {
    std::uint16_t* out = &_wide[static_cast<std::size_t>(qy) * stride];
    if (_bloomRowMax[static_cast<std::size_t>(qy)] == 0) {
      // Never read while dark (a dark pair of rows adds nothing), except beside a bright one.
      std::fill(out, out + stride, std::uint16_t{0});
      continue;
    }
    const std::uint16_t* v = &_bloom[static_cast<std::size_t>(qy) * _qw * 3];
    for (int qx = 0; qx < _qw; ++qx) {
      const int left = std::max(qx - 1, 0) * 3, here = qx * 3, right = std::min(qx + 1, _qw - 1) * 3;
      std::uint16_t* o = out + static_cast<std::ptrdiff_t>(qx) * 16;
      for (int c = 0; c < 3; ++c) {
        const int l = v[left + c], m = v[here + c], r = v[right + c];
        const int byte = 2 - c;  // R, G, B → bytes 2, 1, 0
        o[byte] = static_cast<std::uint16_t>((l * 3 + m * 5 + 4) >> 3);
        o[4 + byte] = static_cast<std::uint16_t>((l + m * 7 + 4) >> 3);
        o[8 + byte] = static_cast<std::uint16_t>((m * 7 + r + 4) >> 3);
        o[12 + byte] = static_cast<std::uint16_t>((m * 5 + r * 3 + 4) >> 3);
      }
    }
  }
}

void SoftwareComposer::Compose(std::uint32_t* pixels, int width, int height, int pitch,
                               const PostProcessProfile& profile) {
  if (!pixels || width <= 0 || height <= 0) return;
  Resize(width, height);
  MakeVignette(profile.vignette ? profile.vignetteIntensity : 0.0f);
  if (profile.bloom) {
    MakeBloom(pixels, pitch, profile);
    WidenBloom();
  }
  const int bytes = width * 4;
  static constexpr int kNear[4] = {5, 7, 7, 5};  // weight of the nearer quarter row, eighths
  for (int y = 0; y < height; ++y) {
    std::uint8_t* __restrict px = Row(pixels, pitch, y);
    const std::uint8_t* __restrict dim = &_vignette[static_cast<std::size_t>(y) * bytes];
    // Output row 4k + j lies between quarter rows k - 1 and k (j < 2) or k and k + 1.
    const int k = y / 4, j = y % 4;
    const int y0 = std::clamp(j < 2 ? k - 1 : k, 0, _qh - 1), y1 = std::clamp(j < 2 ? k : k + 1, 0, _qh - 1);
    const unsigned w1 = static_cast<unsigned>(j < 2 ? kNear[j] : 8 - kNear[j]), w0 = 8 - w1;
    const bool glows = profile.bloom && (_bloomRowMax[static_cast<std::size_t>(y0)] != 0 ||
                                         _bloomRowMax[static_cast<std::size_t>(y1)] != 0);
    // Byte by byte in 16-bit steps, so that the compiler does eight at once: add the glow
    // (×16 steps, ×8 down; saturating), then darken by the vignette (t × (factor + 1) / 256).
    if (glows) {
      const std::uint16_t* __restrict a = &_wide[static_cast<std::size_t>(y0) * bytes];
      const std::uint16_t* __restrict b = &_wide[static_cast<std::size_t>(y1) * bytes];
      const auto u0 = static_cast<std::uint16_t>(w0), u1 = static_cast<std::uint16_t>(w1);
      for (int i = 0; i < bytes; ++i) {
        const auto glow = static_cast<std::uint16_t>(static_cast<std::uint16_t>(a[i] * u0 + b[i] * u1 + 64) >> 7);
        auto t = static_cast<std::uint16_t>(px[i] + glow);
        t = t > 255 ? std::uint16_t{255} : t;
        px[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(t * dim[i] + t) >> 8);
      }
    } else if (profile.vignette) {
      for (int i = 0; i < bytes; ++i)
        px[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(px[i] * dim[i] + px[i]) >> 8);
    }
  }
}
