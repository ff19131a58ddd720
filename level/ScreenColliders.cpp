#include "level/ScreenColliders.h"

namespace {
Vector2 g_size{};
Vector2 g_horizontalEdge{};
}  // namespace

Vector2 ScreenColliders::Size() { return g_size; }

Vector2 ScreenColliders::HorizontalEdge() { return g_horizontalEdge; }

void ScreenColliders::ResetStatics() {
  g_size = {};
  g_horizontalEdge = {};
}
