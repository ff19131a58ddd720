#pragma once
// The world's post-processing done by the CPU, in place on the frame's pixels, for the software
// renderer: there every texture pass is a CPU loop anyway, and one pass over the frame that adds
// the glow and darkens the corners together costs far less than a chain of full-size blits
// (copy, stretched additive copy, blended vignette).
//
// Bloom: a quarter-size box-filtered copy, squared (twice for a high threshold) so that only
// bright pixels remain, half of it plus a wider halo from an eighth-size copy sampled four times
// offset diagonally; added back with bilinear upsampling. Vignette: black whose opacity rises
// from the middle toward the corners.
#include <cstdint>
#include <vector>

#include "platform/PostProcessing.h"

class SoftwareComposer {
 public:
  /// Taps of a 1-D resampling: output i takes the sum of weight × source[index] over its taps.
  struct Tap {
    int index;
    float weight;
  };

  /// `pixels` is width×height ARGB8888 (alpha kept as it is); `pitch` in bytes.
  void Compose(std::uint32_t* pixels, int width, int height, int pitch, const PostProcessProfile& profile);

 private:
  void Resize(int width, int height);
  void MakeVignette(float intensity);
  void MakeBloom(const std::uint32_t* pixels, int pitch, const PostProcessProfile& profile);
  /// Each quarter row of the glow widened to full width (bilinear across), into _wide.
  void WidenBloom();

  std::vector<Tap> _haloX, _haloY;  ///< eighth → quarter, four taps an output

  int _width = 0, _height = 0;
  int _qw = 0, _qh = 0;  ///< quarter size
  int _ew = 0, _eh = 0;  ///< eighth size
  /// Bright pass at quarter and eighth size, three floats a pixel (r, g, b), 0..255.
  std::vector<float> _quarter, _eighth, _haloRows;
  /// The glow at quarter size, three values a pixel (r, g, b) in 1/16 steps of a byte level, and
  /// the largest in each row (0: the row adds nothing).
  std::vector<std::uint16_t> _bloom;
  std::vector<std::uint16_t> _bloomRowMax;
  std::vector<std::uint32_t> _columnSums;
  /// The glow's quarter rows at full width, one value per byte of ARGB8888 (B, G, R, 0), in 1/16 steps.
  std::vector<std::uint16_t> _wide;
  /// Per byte of ARGB8888, the vignette's factor in 256ths, less one (0..255: 255 keeps).
  std::vector<std::uint8_t> _vignette;
  float _vignetteIntensity = -1;
};
