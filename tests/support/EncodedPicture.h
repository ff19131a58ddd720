#pragma once
// Pictures as a service sends them (profile pictures, the reply benchmarks), encoded in memory.
#include <string>
#include <vector>

enum class PictureFormat { Png, Jpeg };

/// Encodes a w×h RGBA picture (row 0 at the top); empty when it cannot be encoded.
std::string EncodePicture(int w, int h, const std::vector<unsigned char>& rgba,
                          PictureFormat format = PictureFormat::Png);
/// w×h transparent black pixels (compress to almost nothing).
std::vector<unsigned char> BlankPixels(int w, int h);
/// w×h pixels that do not compress, as a photograph's nearly do not.
std::vector<unsigned char> NoisePixels(int w, int h);
