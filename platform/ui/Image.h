#pragma once
#include <algorithm>

#include "platform/Drawing2D.h"
#include "platform/ui/Graphic.h"

/// How an image is drawn partly: None draws it whole.
enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };
/// fillOrigin values per method.
enum class OriginHorizontal { Left = 0, Right = 1 };
enum class OriginVertical { Bottom = 0, Top = 1 };
enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

/// A sprite stretched over the element's rectangle, tinted by its colour (a null sprite draws a
/// plain rectangle of the colour).
class Image : public ComponentOf<Image, Graphic> {
 public:
  static constexpr FieldWord FillWords[] = {{"none", 0}, {"horizontal", 1}, {"vertical", 2}, {"radial", 3}};
  /// Configured fields (see platform/Fields.h); the fill's origin is named after its method's sides.
  static constexpr auto Fields() {
    return FieldTable<Image>(FieldOf("sprite", &Image::sprite), FieldOf("fill", &Image::fillMethod).Words(FillWords),
                             FieldOf("fillOrigin", &Image::fillOrigin).Words(&Image::OriginWords),
                             FieldOf("clockwise", &Image::fillClockwise),
                             FieldOf("preserveAspect", &Image::preserveAspect), FieldOf("sliced", &Image::sliced),
                             FieldOf("sliceBorder", &Image::sliceBorder),
                             FieldOf("fillAmount", &Image::_fillAmount).Range(0, 1));
  }
  Image() = default;
  Image(const Image&) = default;

  SpriteRef sprite;
  FillMethod fillMethod = FillMethod::None;
  /// One of the Origin enums of the method, as an int.
  int fillOrigin = 0;
  /// Radial fill direction, seen on screen.
  bool fillClockwise = true;
  /// Fit the sprite's aspect inside the rectangle (centred) instead of stretching it.
  bool preserveAspect = false;
  /// Draw the sprite as nine slices (its borders, Sprite::borderLeft...): round corners stay round
  /// at any size. Ignored with a fill method or a sprite without borders.
  bool sliced = false;
  /// Sliced: the size of the sprite's corner pieces in reference units (0: one unit a pixel).
  float sliceBorder = 0;

  /// Drawn fraction, 0 to 1 (clamped); only used with a fill method.
  float fillAmount() const { return _fillAmount; }
  void SetFillAmount(float f) { _fillAmount = std::clamp(f, 0.0f, 1.0f); }

  /// The fill origin's words for `image`'s method: a radial fill's four sides, a linear fill's two
  /// ends (either pair of names; the method's own pair first).
  static constexpr std::span<const FieldWord> OriginWords(const Image& image) {
    switch (image.fillMethod) {
      case FillMethod::Radial360: return RadialOriginWords;
      case FillMethod::Vertical: return VerticalOriginWords;
      default: return HorizontalOriginWords;
    }
  }
  static constexpr FieldWord RadialOriginWords[] = {{"bottom", 0}, {"right", 1}, {"top", 2}, {"left", 3}};
  static constexpr FieldWord HorizontalOriginWords[] = {{"left", 0}, {"right", 1}, {"bottom", 0}, {"top", 1}};
  static constexpr FieldWord VerticalOriginWords[] = {{"bottom", 0}, {"top", 1}, {"left", 0}, {"right", 1}};

 private:
  float _fillAmount = 1;
};
