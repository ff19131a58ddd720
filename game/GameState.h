#pragma once

/// The state of a run.
enum class GameState { NotStarted = 0, Playing = 1, Dead = 2 };
