#pragma once
// The game's store page, shared by the game (the rate button opens it) and flarewisp-server
// (which serves a small page of its own at that path for local play).

struct StorePage {
  /// The details page of an application on the store's host.
  static constexpr const char* Path = "/store/apps/details";
  /// The query key naming the application, and this game's identifier.
  static constexpr const char* IdKey = "id";
  static constexpr const char* AppId = "com.quillforge.FlareWisp";
};
