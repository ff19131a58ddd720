#pragma once
// The background music: sixteen bars of pad, bass and melody that loop without a seam, with two
// layers the game brings in as the climb speeds up ("drums" and "arp", both silent at first).
#include <atomic>

#include "platform/Audio.h"

/// Every note and chord is written around the circle of the loop (a note that rings past the
/// end goes on at the start), so the last sample leads into the first as any two neighbours do.
/// With `stop`, checked as it goes: once it is set, the making ends early and returns null (a
/// program quitting does not wait for music it will never play).
AudioClipRef MakeMusicLoop(const std::atomic<bool>* stop = nullptr);
/// Loop length in seconds: sixteen bars of four beats at 80 beats a minute.
constexpr float kMusicLoopSeconds = 48.0f;
/// Samples per second of the music; it has nothing above a few kHz, and half the rate of the
/// effects halves the cost of making it at start-up.
constexpr int kMusicSampleRate = 22050;
