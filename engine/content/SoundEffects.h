#pragma once
// The game's sound effects, synthesised: throw, coin, death, stage up, resurrect, click, power-up.
#include <string>

#include "platform/Audio.h"

/// The effect called `name`, or nullptr when the name is not an effect.
AudioClipRef MakeSoundEffectNamed(const std::string& name);
