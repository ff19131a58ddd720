#pragma once
// Settings of the build: where the leaderboard service, the social network's graph endpoint and
// the store live, the ad service's game identifier, the CA bundle that TLS trusts.
// Sources, later ones winning: built-in defaults (the local service), a JSON settings file,
// environment variables, command-line `--set key=value`.
#include <string>
#include <vector>

class Settings {
 public:
  /// Leaderboard service base address; its path ends in "/flare_wisp/api".
  static constexpr const char* LeaderboardBase = "leaderboard.base";
  /// The social network's public graph endpoint.
  static constexpr const char* GraphEndpoint = "graph.endpoint";
  /// Host (and optional port) of the application store, optionally with its scheme
  /// ("https://host:port"); a bare host is reached over plain http.
  static constexpr const char* StoreHost = "store.host";
  /// The video-ad service's game identifier.
  static constexpr const char* AdGameId = "ads.gameId";
  /// Seconds until an ad placement has loaded, and the share of shows that fail (0..1).
  static constexpr const char* AdFillDelay = "ads.fillDelay";
  static constexpr const char* AdFailureRate = "ads.failureRate";
  /// PEM bundle of certificate authorities trusted for HTTPS; empty means the system's.
  static constexpr const char* CaBundle = "tls.caBundle";

  static std::string Get(const std::string& key);
  static double GetNumber(const std::string& key);
  static void Set(const std::string& key, const std::string& value);

  /// Resets to defaults, then applies the settings file (if any), the environment and args.
  /// `file` empty means $FLAREWISP_SETTINGS or none. Unknown keys in args are errors (false).
  static bool Load(const std::string& file, const std::vector<std::string>& setArgs, std::string* error = nullptr);
  static void ResetToDefaults();
  /// Moves on whenever a value may have changed (Set, Load, ResetToDefaults): what is made from
  /// the settings is made again only then.
  static unsigned Version();
  /// Name of the environment variable that overrides a key, e.g. FLAREWISP_LEADERBOARD_BASE.
  static std::string EnvironmentName(const std::string& key);
  static std::vector<std::string> Keys();
};
