// flarewisp-server: the leaderboard service (and, with --social-sandbox, the local social network).

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "core/Version.h"
#include "server/AccessLog.h"
#include "server/ConfigFile.h"
#include "server/LeaderboardServer.h"
#include "server/PostgresStore.h"
#include "server/RunVerifier.h"
#include "server/SandboxTokens.h"
#include "server/ServerOptions.h"
#include "server/Store.h"
#include "server/TokenSecret.h"

using namespace flarewisp::server;

int main(int argc, char** argv) {
  std::string error;
  // A configuration file and FLAREWISP_SERVER_* variables first; the command line wins.
  const auto args = ConfigFile::Gather(
      std::vector<std::string>(argv + 1, argv + argc),
      [](const std::string& name) { return std::getenv(name.c_str()); }, error);
  const auto options = args ? ParseServerOptions(*args, error) : std::nullopt;
  if (!options) {
    std::cerr << "flarewisp-server: " << error << "\n" << ServerUsage();
    return 2;
  }
  if (options->help) {
    std::cout << ServerUsage();
    return 0;
  }
  if (options->version) {
    std::cout << "flarewisp-server " << FLAREWISP_VERSION << "\n";
    return 0;
  }
  if (options->printSubmitSql) {
    std::cout << PostgresStore::SubmitStatement(1) << "\n";
    return 0;
  }

  // Signals are taken by one waiting thread, so workers never run a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // Every line the service writes from here on is one JSON object, as the access log's.
  AccessLog log(&std::cerr);
  try {
    if (!options->databasePasswordFile.empty()) {
      const auto password = ConfigFile::ReadPasswordFile(options->databasePasswordFile, error);
      if (!password) {
        log.Event("error", error);
        return 1;
      }
      // libpq reads it from here; it never appears in an argument list or a log line.
      setenv("PGPASSWORD", password->c_str(), 1);
    }
    if (!options->verifyRunFile.empty()) {
      std::ifstream in(options->verifyRunFile, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "flarewisp-server: cannot read %s\n", options->verifyRunFile.c_str());
        return 1;
      }
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const RunVerdict verdict = RunVerifier::VerifyHere(bytes, RunVerifierDef{});
      if (verdict.kind != RunVerdict::Kind::Reached) {
        std::fprintf(stderr, "flarewisp-server: %s: %s\n", options->verifyRunFile.c_str(), verdict.detail.c_str());
        return 1;
      }
      std::printf("%lld\n", static_cast<long long>(verdict.score));
      return 0;
    }
    std::string storeUrl = options->storeUrl;
    std::string secretFile = options->tokenSecretFile;
    if (storeUrl.empty()) storeUrl = "sqlite:" + DefaultDataFolder() + "/leaderboard.sqlite3";
    const auto store = OpenStore(storeUrl);

    if (options->seedPlayers > 0) {
      const std::int64_t before = store->PlayerCount();
      store->SeedSyntheticPlayers(1, options->seedPlayers);
      log.Event("seeded", std::to_string(store->PlayerCount() - before) + " players (" +
                              std::to_string(store->PlayerCount()) + " in the store)");
      return 0;
    }

    if (secretFile.empty()) secretFile = DefaultDataFolder() + "/token-secret";
    const SandboxTokens tokens(LoadOrCreateTokenSecret(secretFile), options->tokenLifetime);

    ServerDef def = options->server;
    def.log = &std::cerr;
    LeaderboardServer server(def, *store, tokens, &tokens);
    server.Bind();

    std::thread waiter([&] {
      for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) != 0) continue;
        // SIGHUP: a renewed certificate, picked up without dropping a connection.
        if (received == SIGHUP) {
          server.ReloadTls();
          continue;
        }
        server.Stop();
        return;
      }
    });
    server.Run();
    // Run() also returns when listening fails; wake the waiter in that case.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    log.Event("stopped", "");
    return 0;
  } catch (const std::exception& e) {
    log.Event("error", e.what());
    return 1;
  }
}
