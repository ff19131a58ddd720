#pragma once
#include <cstddef>
#include <string_view>

#include "platform/Drawing2D.h"
#include "platform/ui/Graphic.h"

/// A picture display: shows a whole picture (such as a downloaded profile picture) stretched
/// over the element's rectangle, tinted by its colour.
class RawImage : public ComponentOf<RawImage, Graphic> {
 public:
  RawImage() = default;
  RawImage(const RawImage&) = default;

  /// The picture shown; null draws a plain rectangle of the colour.
  SpriteRef texture;

  /// Decodes PNG or JPEG bytes into an RGBA8 picture and shows it. Returns false on bytes that
  /// do not decode; the previous picture stays.
  bool SetPictureFromEncodedBytes(const void* data, std::size_t size);
  bool SetPictureFromEncodedBytes(std::string_view bytes) {
    return SetPictureFromEncodedBytes(bytes.data(), bytes.size());
  }
};

/// PNG or JPEG bytes to an RGBA8 sprite (row 0 at the top, 100 pixels per world unit), or null.
/// With maxSide above 0, a picture wider or taller than that is refused from its header, before
/// anything is decoded (a small file can describe a huge picture). Safe on any thread.
SpriteRef DecodePicture(const void* data, std::size_t size, int maxSide = 0);

/// The width and height a PNG or JPEG header announces; false for anything else.
bool ReadPictureSize(const void* data, std::size_t size, int& width, int& height);
