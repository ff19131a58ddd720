#pragma once
// The program's icon, drawn in code like every other picture: the light rising in its shaft.
#include "platform/Drawing2D.h"

/// A size×size RGBA picture (straight alpha) of the icon; any size from 16 up.
SpriteRef MakeAppIcon(int size);
