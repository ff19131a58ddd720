#pragma once

#include <optional>
#include <string>

#include "TempFolder.h"

namespace flarewisp::server::test {

/// A PostgreSQL cluster of the test's own (tools/postgres-test-server.sh with a private state
/// file), for tests that restart or freeze the database: the shared test server stays out of it.
class PrivatePostgres {
 public:
  /// Starts the cluster; Url() is empty when none could be started (the caller skips).
  PrivatePostgres();
  ~PrivatePostgres();
  PrivatePostgres(const PrivatePostgres&) = delete;
  PrivatePostgres& operator=(const PrivatePostgres&) = delete;

  /// The database's "postgres://" address; empty when the cluster did not start.
  const std::string& Url() const { return _url; }

  /// Why the cluster did not start (the script's last line of output).
  const std::string& Why() const { return _why; }

  /// `pg_ctl restart -m fast`, waiting until it accepts connections again; whether it did.
  bool Restart();

  /// Runs one SQL statement in the cluster's maintenance database ("postgres").
  void ExecAsAdmin(const std::string& sql) const;

 private:
  std::string Run(const std::string& command) const;

  TempFolder _folder;
  std::string _url;
  std::string _why;
};

}  // namespace flarewisp::server::test
