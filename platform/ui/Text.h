#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Graphic.h"

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

/// What a label does with text wider than its rectangle.
enum class TextOverflow {
  /// Lines break at the rectangle's width (and may run past its bottom).
  Wrap,
  /// One line, cut to the width with an ellipsis ("…") at the end.
  Ellipsis,
  /// One line, its font made smaller (down to half the size) until it fits; cut with an
  /// ellipsis if even that is too wide.
  Shrink,
};

/// A text label drawn with the interface font inside the element's rectangle (wrapped at its
/// width). version() counts the changes that need a new rendering; setters with the current value
/// change nothing. Labels do not take touches unless raycastTarget is set.
class Text : public ComponentOf<Text, Graphic> {
 public:
  static constexpr FieldWord AlignWords[] = {{"upper-left", 0},   {"upper-center", 1}, {"upper-right", 2},
                                             {"middle-left", 3},  {"left", 3},         {"center", 4},
                                             {"middle-right", 5}, {"right", 5},        {"lower-left", 6},
                                             {"lower-center", 7}, {"lower-right", 8}};
  static constexpr FieldWord OverflowWords[] = {{"wrap", 0}, {"ellipsis", 1}, {"shrink", 2}};
  /// Configured fields (see platform/Fields.h), set through the setters that count the versions.
  static constexpr auto Fields() {
    return FieldTable<Text>(FieldOf("value", &Text::_text).Set<&Text::SetText>(),
                            FieldOf("size", &Text::_fontSize).Set<&Text::SetFontSize>(),
                            FieldOf("bold", &Text::_bold).Set<&Text::SetBold>(),
                            FieldOf("align", &Text::_alignment).Words(AlignWords).Set<&Text::SetAlignment>(),
                            FieldOf("overflow", &Text::_overflow).Words(OverflowWords).Set<&Text::SetOverflow>());
  }
  Text() { raycastTarget = false; }
  Text(const Text&) = default;

  const std::string& text() const { return _text; }
  /// Copies into the label's own storage, whose capacity is kept: an unchanged text, or one no
  /// longer than any before, costs no allocation.
  void SetText(std::string_view text);
  /// Makes room for texts up to `length` bytes ahead of time (a menu's texts known at load).
  void ReserveText(std::size_t length) { _text.reserve(length); }
  /// Font size, reference units (the line height at canvas scale 1).
  float fontSize() const { return _fontSize; }
  void SetFontSize(float size);
  TextAnchor alignment() const { return _alignment; }
  void SetAlignment(TextAnchor a);
  bool bold() const { return _bold; }
  void SetBold(bool bold);
  TextOverflow overflow() const { return _overflow; }
  void SetOverflow(TextOverflow overflow);
  void SetColor(Color c) override;

  /// Incremented by every real change of text, size, colour, alignment or weight.
  std::uint64_t version() const { return _version; }

 private:
  std::string _text;
  float _fontSize = 40;
  TextAnchor _alignment = TextAnchor::UpperLeft;
  bool _bold = false;
  TextOverflow _overflow = TextOverflow::Wrap;
  std::uint64_t _version = 1;
};
