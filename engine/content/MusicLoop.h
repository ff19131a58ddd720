#pragma once
// The calm background music: a soft pad over four chords that loops without a seam.
#include "platform/Audio.h"

/// Every partial completes a whole number of cycles in the loop and every envelope is periodic
/// in it, so the last sample leads into the first as any two neighbours do.
AudioClipRef MakeMusicLoop();
/// Loop length in seconds.
constexpr float kMusicLoopSeconds = 12.0f;
