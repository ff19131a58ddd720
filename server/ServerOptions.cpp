/*
 * Turns a list of command-line arguments into a ServerOptions value or an error message.
 * ParseServerOptions walks the arguments once, with two local helpers that fetch an option's value
 * and move the index past it, and then checks the rules that concern several options together.
 * Beside it stand the usage text and DefaultDataFolder, which finds the per-user data folder and
 * creates it.
 */
#include "server/ServerOptions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "server/InputRules.h"
#include "server/ListenAddress.h"
#include "server/RunVerifier.h"

namespace flarewisp::server {

namespace {

std::optional<double> ParseRate(const std::string& text) {
  // Plain decimals only; this is an operator's setting, not game input.
  char* end = nullptr;
  // strtod reports overflow only through errno and never clears it, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // The end pointer must reach the end of the text, so "2x" is refused. The negated comparison
  // also catches NaN, which a plain value < 0 would let through, and the upper bound catches
  // infinity.
  if (text.empty() || errno != 0 || end != text.c_str() + text.size() || !(value >= 0) || value > 1e9)
    return std::nullopt;
  return value;
}

// Creates each folder on the path in turn: for "/a/b" first "/a", then "/a/b". Starting at 1 skips
// the leading slash, which would give an empty prefix.
void MakeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    // A folder that exists is no error and keeps its mode; only new ones get 0700, open to the
    // owner alone.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      throw std::runtime_error("cannot create " + prefix + ": " + std::strerror(errno));
    }
  }
}

}  // namespace

// The defaults and limits in this text are typed by hand, so a change to one in the code has to be
// repeated here.
std::string ServerUsage() {
  return R"(usage: flarewisp-server [options]
  --listen HOST:PORT         address to serve on (default 127.0.0.1:8443; [::1]:PORT for IPv6)
  --tls-cert PATH            PEM certificate chain; with --tls-key serves HTTPS
  --tls-key PATH             PEM private key
                             without both, plain HTTP is allowed on loopback addresses only
  --db URL                   sqlite:PATH or postgres://user@host:port/db
                             (default sqlite:<data folder>/leaderboard.sqlite3)
  --web-root DIR             serve the files of DIR (the web build) at / beside the API
  --db-password-file PATH    PostgreSQL password (first line; mode 0600); or PGPASSWORD,
                             ~/.pgpass. Never put the password on the command line
  --social-sandbox           serve the local social-network stand-in under /graph
  --token-secret-file PATH   secret that signs access tokens; created (mode 0600) when missing
                             (default <data folder>/token-secret)
  --token-ttl SECONDS        lifetime of sandbox access tokens (default 2592000, 30 days)
  --insert-rate N            inserts per second per verified player (default 2; 0 disables)
  --insert-burst N           inserts a player may send at once (default 20)
  --insert-address-rate N    inserts per second from one client address, all players behind
                             it together, e.g. a carrier NAT (default 200; 0 disables)
  --insert-address-burst N   inserts one address may send at once (default 2000)
  --run-rate N               run.php requests per second from one client address (default 2;
                             0 disables)
  --run-burst N              run.php requests one address may send at once (default 60)
  --read-timeout MS          deadline for a whole request from its first byte (default 5000)
  --write-timeout MS         drop a client that stops reading this long (default 5000)
  --threads N                event loops (default: one per core it may run on); a connection
                             costs a socket, not a thread
  --store-threads N          threads for database work (default: twice the cores, at least 8;
                             64 with PostgreSQL)
  --keep-alive-requests N    requests one connection may carry (default 1000)
  --keep-alive-timeout S     seconds an idle kept-alive connection stays open (default 5)
  --scores verified|any      verified (the default): a score above a player's best is stored only
                             as far as its run record, re-simulated here, reaches it; any: as sent
  --verify-threads N         threads that re-simulate runs (default: the cores this process may
                             use, at most 64)
  --verify-run FILE          print the score the run record FILE reaches and exit
  --seed-players N           bulk-load N synthetic players "seed-<n>" into the store and exit
  --print-submit-sql         print the statement one score submission runs on PostgreSQL
                             ($1..$4: id, name, score, games played) and exit
  --config PATH              read "name = value" settings (option names without dashes)
                             from PATH first (or $FLAREWISP_SERVER_CONFIG)
  --help                     this text
  --version                  the version
Every option can also come from the environment: FLAREWISP_SERVER_LISTEN, FLAREWISP_SERVER_TLS_CERT,
...; the command line overrides the environment, which overrides the file.
The data folder is $XDG_DATA_HOME/flarewisp, or ~/.local/share/flarewisp.
)";
}

// Looking the folder up also creates it, so call this only when a default path is really needed.
// It throws when no base folder is known or one cannot be made.
std::string DefaultDataFolder() {
  std::string base;
  // A relative or empty XDG_DATA_HOME is passed over and HOME is tried next; a relative path would
  // depend on where the server was started.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set; give --db and --token-secret-file");
  }
  const std::string folder = base + "/flarewisp";
  MakeFolders(folder);
  return folder;
}

// Returns nullopt with the reason in error at the first bad argument. Each option simply assigns
// its field, so when one is repeated the last value wins.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args, std::string& error) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Moves i onto the value, so the loop's own step then goes to the next option. The reference
    // named option still points at the option's name, which the messages rely on.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = option + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    // Leaves error set whenever it returns nullopt, either by value() for a missing argument or
    // here for a bad number, so callers can return at once.
    const auto number = [&](std::int64_t max) -> std::optional<std::int64_t> {
      const auto text = value();
      if (!text) return std::nullopt;
      const auto n = ParseCount(*text, max);
      if (!n) error = option + " needs a whole number up to " + std::to_string(max);
      return n;
    };
    if (option == "--help" || option == "-h") {
      // Does not end the parsing: a bad argument after it, or a failed check at the end, is still
      // reported as an error.
      options.help = true;
    } else if (option == "--version") {
      options.version = true;
    } else if (option == "--print-submit-sql") {
      options.printSubmitSql = true;
    } else if (option == "--listen") {
      const auto text = value();
      if (!text) return std::nullopt;
      const auto address = ParseListenAddress(*text);
      if (!address) {
        error = "--listen needs HOST:PORT";
        return std::nullopt;
      }
      options.server.host = address->host;
      options.server.port = address->port;
    } else if (option == "--tls-cert" || option == "--tls-key" || option == "--db" || option == "--token-secret-file" ||
               option == "--web-root" || option == "--db-password-file") {
      const auto text = value();
      if (!text) return std::nullopt;
      // An empty path is refused because an empty field stands for "not given", as the certificate
      // and key check at the end shows.
      if (text->empty()) {
        error = option + " needs a value";
        return std::nullopt;
      }
      if (option == "--tls-cert")
        options.server.tlsCertPath = *text;
      else if (option == "--tls-key")
        options.server.tlsKeyPath = *text;
      else if (option == "--db")
        options.storeUrl = *text;
      else if (option == "--web-root")
        options.server.webRoot = *text;
      else if (option == "--db-password-file")
        options.databasePasswordFile = *text;
      else
        options.tokenSecretFile = *text;
    } else if (option == "--scores") {
      // Looks at the next argument before taking it, so a missing value and a wrong one get the
      // same message.
      if (i + 1 >= args.size() || (args[i + 1] != "verified" && args[i + 1] != "any")) {
        error = "--scores needs verified or any";
        return std::nullopt;
      }
      options.server.verifiedScores = args[++i] == "verified";
    } else if (option == "--verify-run") {
      // The missing argument is tested first, which keeps args[i + 1] within the list.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "--verify-run needs a run record file";
        return std::nullopt;
      }
      options.verifyRunFile = args[++i];
    } else if (option == "--social-sandbox") {
      options.server.socialSandbox = true;
    } else if (option == "--token-ttl") {
      // At most ten years of 365 days, 315360000 seconds.
      const auto n = number(10LL * 365 * 24 * 3600);
      if (!n || *n == 0) {
        // When n is empty the helper has already written its message; only a zero, which it
        // accepts, needs one here. The other options that must be positive follow the same
        // pattern.
        if (n) error = "--token-ttl must be positive";
        return std::nullopt;
      }
      options.tokenLifetime = std::chrono::seconds(*n);
    } else if (option == "--insert-rate" || option == "--insert-burst" || option == "--insert-address-rate" ||
               option == "--insert-address-burst" || option == "--run-rate" || option == "--run-burst") {
      const auto text = value();
      if (!text) return std::nullopt;
      const auto rate = ParseRate(*text);
      if (!rate) {
        error = option + " needs a non-negative number";
        return std::nullopt;
      }
      // Rates are stored as given, and 0 is how the usage text says to disable a limit. Bursts are
      // raised to at least 1, so "--insert-burst 0" stores 1 and "--run-burst 0.5" does too.
      if (option == "--insert-rate")
        options.server.insertLimit.perSecond = *rate;
      else if (option == "--insert-burst")
        options.server.insertLimit.burst = std::max(1.0, *rate);
      else if (option == "--insert-address-rate")
        options.server.insertAddressLimit.perSecond = *rate;
      else if (option == "--insert-address-burst")
        options.server.insertAddressLimit.burst = std::max(1.0, *rate);
      else if (option == "--run-rate")
        options.server.runLimit.perSecond = *rate;
      else
        options.server.runLimit.burst = std::max(1.0, *rate);
    } else if (option == "--read-timeout" || option == "--write-timeout") {
      // Milliseconds, up to one hour: 3600 * 1000 is 3600000.
      const auto n = number(3600 * 1000);
      if (!n || *n == 0) {
        if (n) error = option + " must be positive";
        return std::nullopt;
      }
      (option == "--read-timeout" ? options.server.readTimeout : options.server.writeTimeout) =
          std::chrono::milliseconds(*n);
    } else if (option == "--keep-alive-timeout") {
      const auto n = number(3600);
      if (!n || *n == 0) {
        if (n) error = "--keep-alive-timeout must be positive";
        return std::nullopt;
      }
      options.server.keepAliveTimeout = std::chrono::seconds(*n);
    } else if (option == "--keep-alive-requests") {
      const auto n = number(10000000);
      if (!n || *n == 0) {
        if (n) error = "--keep-alive-requests must be positive";
        return std::nullopt;
      }
      options.server.keepAliveMaxRequests = static_cast<std::size_t>(*n);
    } else if (option == "--threads" || option == "--store-threads") {
      // Zero is accepted here, unlike for the timeouts, and is passed on unchanged.
      const auto n = number(1024);
      if (!n) return std::nullopt;
      (option == "--threads" ? options.server.threads : options.server.storeThreads) = static_cast<int>(*n);
    } else if (option == "--verify-threads") {
      // The bound is the verifier's own maximum, so a larger number is reported as an error
      // instead of being cut down silently by its clamp.
      const auto n = number(RunVerifierDef::kMaxWorkers);
      if (!n) return std::nullopt;
      options.server.verifyThreads = static_cast<int>(*n);
    } else if (option == "--seed-players") {
      const auto n = number(100000000);
      if (!n) return std::nullopt;
      options.seedPlayers = *n;
    } else {
      // Arguments without dashes end up here too, since the parser takes no positional ones.
      error = "unknown option " + option;
      return std::nullopt;
    }
  }
  // Checked after the loop because the two options may come in either order. The comparison is
  // true when exactly one of the paths is empty.
  if (options.server.tlsCertPath.empty() != options.server.tlsKeyPath.empty()) {
    error = "--tls-cert and --tls-key go together";
    return std::nullopt;
  }
  // After the check above, an empty certificate path means the key is missing as well, so this is
  // the plain HTTP case. It applies to every run that gets this far, including one that only asks
  // for --help or --version.
  if (options.server.tlsCertPath.empty() && !IsLoopbackHost(options.server.host)) {
    error = "plain HTTP is only allowed on a loopback address; give --tls-cert and --tls-key";
    return std::nullopt;
  }
  return options;
}

}  // namespace flarewisp::server
