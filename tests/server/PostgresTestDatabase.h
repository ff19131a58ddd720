#pragma once

#include <optional>
#include <string>

namespace flarewisp::server::test {

/// A private schema in the test PostgreSQL named by FLAREWISP_TEST_POSTGRES, so tests can
/// run in parallel. Dropped on destruction.
class PostgresTestDatabase {
 public:
  /// Nothing when FLAREWISP_TEST_POSTGRES is unset (the caller skips).
  static std::optional<std::string> ServerUrl();

  PostgresTestDatabase();
  ~PostgresTestDatabase();
  PostgresTestDatabase(const PostgresTestDatabase&) = delete;
  PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

  /// A "postgres://" store address whose search path is the private schema.
  const std::string& Url() const { return _url; }

  /// Runs one SQL statement in the private schema.
  void Exec(const std::string& sql) const;

 private:
  std::string _server;
  std::string _schema;
  std::string _url;
};

}  // namespace flarewisp::server::test
