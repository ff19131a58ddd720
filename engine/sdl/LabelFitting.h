#pragma once
// Making a label's text fit what the font and the rectangle allow.
#include <SDL_ttf.h>

#include <string>
#include <string_view>

/// The text with every character the font lacks (emoji, most scripts Inter does not cover)
/// replaced by U+FFFD, or by '?' where the font lacks that too, so it shows as a visible mark
/// instead of a blank box. Bytes that are not UTF-8 are replaced the same way.
std::string WithVisibleGlyphs(TTF_Font* font, std::string_view text);

/// True when the font has a glyph for every character of the text.
bool CoversText(TTF_Font* font, std::string_view text);

/// The text when it is at most `width` pixels wide on one line; else its longest start that,
/// followed by an ellipsis, is.
std::string Ellipsized(TTF_Font* font, const std::string& text, int width);

/// Width in pixels of the text on one line.
int LineWidth(TTF_Font* font, const std::string& text);
