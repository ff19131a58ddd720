#pragma once
#include <string>

#include "platform/Component.h"

/// Knows the folder that screenshots of the current screen size belong in, one folder per
/// resolution. The component removes itself as soon as it is created; the folder is class-wide.
class Screenshot : public ComponentOf<Screenshot> {
 public:
  Screenshot() = default;
  Screenshot(const Screenshot&) = default;

  /// Ensures "<data folder>/../Screenshots/<w>x<h>" exists (w, h: the screen in pixels) and
  /// returns "Screenshots/<w>x<h>", relative to the data folder's parent. Paths use the
  /// platform's separator.
  static std::string Folder();

  void OnCreated() override;
};
