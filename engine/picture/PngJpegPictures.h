#pragma once
// Downloaded pictures decoded by libpng and libjpeg (the desktop, the simulator, the tests).
#include <cstddef>

#include "engine/ui/PictureCodec.h"

/// PNG or JPEG bytes to RGBA8; false for anything else or broken data. Safe on any thread.
bool DecodePngOrJpeg(const void* data, std::size_t size, DecodedPicture& out);

#include <string>

/// Writes RGBA8 rows (`stride` bytes apart, row 0 at the top) as an 8-bit RGBA PNG with libpng's
/// default compression. False with the reason when the file cannot be written.
bool WritePngFile(const std::string& path, const unsigned char* rgba, int width, int height, int stride,
                  std::string* error = nullptr);
/// The same PNG in memory.
std::string EncodePng(const unsigned char* rgba, int width, int height, int stride);

/// Makes libpng and libjpeg the program's picture codec.
void UsePngJpegPictures();
