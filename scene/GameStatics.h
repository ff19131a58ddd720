#pragma once

/// Puts every class-wide value of the game back to that of a fresh process. The game builds
/// one scene per process; tests build a fresh scene each, and call this first.
void ResetGameStatics();
