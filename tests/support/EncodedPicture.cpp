/*
 * Makes encoded pictures and raw test pixels in memory, four bytes a pixel in rows without
 * padding. The pixel makers return buffers of the size the encoder asks for, so their result can
 * be passed straight on with the same width and height.
 */
#include "support/EncodedPicture.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include "engine/picture/PngJpegPictures.h"

namespace {
// JPEG at quality 95, the alpha left out.
std::string EncodeJpeg(int w, int h, const std::vector<unsigned char>& rgba) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The library allocates the buffer itself, and `out` and `size` are final only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Widening before the multiplication keeps large pictures from overflowing int. The cast drops
    // const only because the row type demands it; compression just reads the pixels.
    JSAMPROW row = const_cast<unsigned char*>(rgba.data()) + static_cast<std::size_t>(info.next_scanline) * w * 4;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  // The memory came from malloc and belongs to the caller, so it is freed once copied.
  std::free(out);
  return bytes;
}
}  // namespace

std::string EncodePicture(int w, int h, const std::vector<unsigned char>& rgba, PictureFormat format) {
  // A buffer that is too short gives an empty string; a longer one is accepted and its tail
  // ignored.
  if (w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) return {};
  return format == PictureFormat::Png ? EncodePng(rgba.data(), w, h, w * 4) : EncodeJpeg(w, h, rgba);
}

std::vector<unsigned char> BlankPixels(int w, int h) {
  return std::vector<unsigned char>(static_cast<std::size_t>(w) * h * 4);
}

std::vector<unsigned char> NoisePixels(int w, int h) {
  std::vector<unsigned char> px = BlankPixels(w, h);
  // Keeps bits 24 to 31 of the product, so the bytes look random yet are the same on every run: 0,
  // 158, 60 for the first three.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
  return px;
}
