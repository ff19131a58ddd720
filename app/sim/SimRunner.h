#pragma once
#include "app/sim/SimOptions.h"

/// Runs the game on the headless backend as the options say: a fixed-step clock of 1/fps per
/// frame, the level and the global random source seeded from --seed, the invariant number
/// culture, a fresh preferences folder unless --prefs, scripted touches and taps or the bot,
/// the trace, screenshots and the benchmark; with --seeds, those seeds on --jobs threads of this
/// process, each as it would run alone. Returns the exit code (0, or 1 when something
/// could not be set up or written; the reason goes to standard error).
int RunSimulation(const SimOptions& options);
