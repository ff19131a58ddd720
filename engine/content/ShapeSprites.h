#pragma once
// The plain generated sprites: the glow disc of the light, squares, bars, rings, dots, panels and
// the two switch pictures.
#include <string>

#include "platform/Drawing2D.h"

/// The shape called `name`, or nullptr when the name is not a shape.
SpriteRef MakeShapeSpriteNamed(const std::string& name);
