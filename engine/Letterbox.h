#pragma once
// Where the game's screen sits in a window of any size: a 9:16 area scaled to fit and centred,
// with bars beside it (or above and below). The game's screen size is chosen once, from the first
// window, and never changes; only this mapping follows the window. Shared by every backend.
#include "core/Vector.h"

struct Letterbox {
  /// The game's screen of `gameW` × `gameH` pixels scaled to fit an output of `outputW` ×
  /// `outputH` pixels (aspect kept) and centred in it.
  static Letterbox Fit(int gameW, int gameH, int outputW, int outputH);
  /// The largest area of the portrait aspect `aspectW`:`aspectH` inside an output of `outputW` ×
  /// `outputH` pixels, in whole pixels: the game's screen size for that output. With
  /// `allowTaller`, an output narrower than the aspect keeps its whole height (phones taller
  /// than 9:16 use all of their screen).
  static void ScreenFor(int outputW, int outputH, int& gameW, int& gameH, bool allowTaller = false, int aspectW = 9,
                        int aspectH = 16);

  /// The game's screen, pixels.
  int gameW = 1, gameH = 1;
  /// The game's area in the output, whole pixels from the output's top-left.
  int x = 0, y = 0, w = 1, h = 1;
  /// Output pixels per game pixel.
  float scale = 1;

  /// An output point (pixels, from the top-left, y down) as a game screen point (pixels, from
  /// the bottom-left); false when it lies outside the game's area.
  bool ToGame(Vector2 output, Vector2& game) const;
  /// The same, with points outside moved to the nearest edge of the area (a finger that slides
  /// off the game keeps its last place on it).
  Vector2 ToGameClamped(Vector2 output) const;
};
