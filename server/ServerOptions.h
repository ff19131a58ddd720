#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/LeaderboardServer.h"

namespace flarewisp::server {

/// Everything the command line sets.
struct ServerOptions {
  ServerDef server;                  ///< Listen address, TLS, limits, sandbox switch.
  std::string storeUrl;              ///< "sqlite:PATH" or "postgres://..."; empty: the default file.
  std::string tokenSecretFile;       ///< Empty: "token-secret" in the data folder.
  std::string databasePasswordFile;  ///< PostgreSQL password, read at start; never logged.
  std::chrono::seconds tokenLifetime{30 * 24 * 3600};
  std::int64_t seedPlayers = 0;  ///< When positive: bulk-load this many synthetic players and exit.
  bool printSubmitSql = false;   ///< Print the statement one score submission runs on PostgreSQL and exit.
  std::string verifyRunFile;     ///< When set: print the score this run record reaches and exit.
  bool help = false;
  bool version = false;  ///< --version: print the version and exit.
};

/// Parses the arguments after the program name. Returns nothing and sets `error` on a bad
/// option or value.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args, std::string& error);

/// The help text.
std::string ServerUsage();

/// The folder for the service's files: $XDG_DATA_HOME/flarewisp, else ~/.local/share/flarewisp.
/// Created (mode 0700) when missing. Throws std::runtime_error when there is no home.
std::string DefaultDataFolder();

}  // namespace flarewisp::server
