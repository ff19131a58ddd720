#pragma once
// Menu and power-up icons, white on transparent so that the interface can tint them.
#include <string>

#include "platform/Drawing2D.h"

/// The icon called `name` ("icon_settings", ...), or nullptr when the name is not an icon.
SpriteRef MakeIconSpriteNamed(const std::string& name);
