#pragma once
// The game's sound effects, synthesised: throw, coin (with its rising streak), death, stage up,
// resurrect, click, power-up and its end, and the new-best fanfare.
#include <string>

#include "platform/Audio.h"

/// The effect called `name`, or nullptr when the name is not an effect.
AudioClipRef MakeSoundEffectNamed(const std::string& name);
