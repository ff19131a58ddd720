#pragma once

/// The screen in pixels, origin at the bottom-left.
class Screen {
 public:
  static int width();
  static int height();
  /// Set by the backend whenever the drawable size changes.
  static void SetSize(int width, int height);
};
