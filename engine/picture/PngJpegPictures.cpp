#include "engine/picture/PngJpegPictures.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool DecodePng(const void* data, std::size_t size, DecodedPicture& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.height == 0 || image.width > 0x7FFFFFFF / 4 || image.height > 0x7FFFFFFF) {
    png_image_free(&image);
    return false;
  }
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    out.rgba.clear();
    return false;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return true;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

// Nothing with a destructor may live in this frame: a decoding error jumps out of libjpeg.
bool DecodeJpegInto(const unsigned char* data, std::size_t size, DecodedPicture& out, jpeg_decompress_struct& info,
                    JpegError& error) {
  if (setjmp(error.jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_components != 4 ||
      info.output_width > 0x7FFFFFFF / 4)
    return false;
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgba.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

bool DecodeJpeg(const void* data, std::size_t size, DecodedPicture& out) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = &JpegFail;
  error.manager.emit_message = &JpegQuiet;
  const bool ok = DecodeJpegInto(static_cast<const unsigned char*>(data), size, out, info, error);
  jpeg_destroy_decompress(&info);
  if (!ok) out = {};
  return ok;
}

}  // namespace

bool DecodePngOrJpeg(const void* data, std::size_t size, DecodedPicture& out) {
  if (!data || size < 4) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  // Only PNG and JPEG, told by their signatures: nothing else is guessed at.
  if (png_sig_cmp(p, 0, size < 8 ? size : 8) == 0) return DecodePng(data, size, out);
  if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return DecodeJpeg(data, size, out);
  return false;
}

namespace {

struct PngSink {
  std::FILE* file = nullptr;
  std::string* bytes = nullptr;
  bool failed = false;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (sink->bytes)
    sink->bytes->append(reinterpret_cast<const char*>(data), length);
  else if (std::fwrite(data, 1, length, sink->file) != length)
    sink->failed = true;
}
void PngFlush(png_structp) {}

bool WritePng(PngSink& sink, const unsigned char* rgba, int width, int height, int stride, std::string* error) {
  if (!rgba || width <= 0 || height <= 0 || stride < width * 4) {
    if (error) *error = "no picture";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    if (error) *error = "out of memory";
    return false;
  }
  // Rows as libpng wants them; made before the jump point, so nothing leaks when it fails.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * stride);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "libpng failed";
    return false;
  }
  png_set_write_fn(png, &sink, &PngWrite, &PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (sink.failed && error) *error = "write failed";
  return !sink.failed;
}

}  // namespace

bool WritePngFile(const std::string& path, const unsigned char* rgba, int width, int height, int stride,
                  std::string* error) {
  PngSink sink;
  sink.file = std::fopen(path.c_str(), "wb");
  if (!sink.file) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  bool ok = WritePng(sink, rgba, width, height, stride, error);
  if (std::fclose(sink.file) != 0 && ok) {
    ok = false;
    if (error) *error = std::strerror(errno);
  }
  return ok;
}

std::string EncodePng(const unsigned char* rgba, int width, int height, int stride) {
  std::string bytes;
  PngSink sink;
  sink.bytes = &bytes;
  if (!WritePng(sink, rgba, width, height, stride, nullptr)) bytes.clear();
  return bytes;
}

void UsePngJpegPictures() {
  PictureCodec codec;
  codec.decode = &DecodePngOrJpeg;
  codec.writePng = &WritePngFile;
  SetPictureCodec(codec);
}
