#pragma once
// Every key the game keeps in the preferences store, in one place. Besides these, each player
// palette's own name is a key (an int, 1 once the palette is bought).
struct PreferenceKeys {
  /// int: the coin balance.
  static constexpr const char* Coins = "Coins";
  /// int: the best score, truncated toward zero.
  static constexpr const char* HighScore = "HighScore";
  /// int: runs that ended in death.
  static constexpr const char* GamesPlayed = "GamesPlayed";
  /// int, always 1: the default palettes are owned (palette-name keys).
  static constexpr const char* DefaultPlayerPalette = "DefaultPlayerPalette";
  static constexpr const char* DefaultEnvironmentPalette = "DefaultEnvironmentPalette";
  /// text: the social network's user id, and the name shown on the leaderboard ("You" unread).
  static constexpr const char* UserID = "UserID";
  static constexpr const char* UserName = "UserName";
  /// int, on only when exactly 1: the settings page's toggles.
  static constexpr const char* MusicOn = "MusicOn";
  static constexpr const char* SoundsOn = "SoundsOn";
  static constexpr const char* LowEffects = "LowEffects";
  /// text: the name of the worn player palette.
  static constexpr const char* PlayerPalette = "PlayerPalette";
  /// int: the best score (points) not yet taken by the leaderboard; -1 or absent when none.
  static constexpr const char* PendingBestScore = "PendingBestScore";
  /// int, 1 once a run has lasted long enough that the newcomer's coaching lines stop.
  static constexpr const char* NewcomerCoached = "NewcomerCoached";
};
