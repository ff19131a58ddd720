/*
 * Gives each object its own schema on a shared PostgreSQL server. The constructor creates it and
 * builds an address whose search path points there, and the destructor drops it with everything in
 * it.
 */
#include "PostgresTestDatabase.h"

#include <pqxx/pqxx>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace flarewisp::server::test {

std::optional<std::string> PostgresTestDatabase::ServerUrl() {
  const char* url = std::getenv("FLAREWISP_TEST_POSTGRES");
  if (!url || !*url) return std::nullopt;
  return std::string(url);
}

PostgresTestDatabase::PostgresTestDatabase() {
  const auto server = ServerUrl();
  if (!server) throw std::runtime_error("FLAREWISP_TEST_POSTGRES is not set");
  _server = *server;
  static std::atomic<int> counter{0};
  std::random_device random;
  // The process id separates parallel test processes, the counter separates objects within one,
  // and the random part makes a clash with a leftover schema unlikely.
  _schema =
      "fwtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(random() % 100000);
  pqxx::connection connection(_server);
  pqxx::nontransaction txn(connection);
  txn.exec("CREATE SCHEMA " + txn.quote_name(_schema));
  // %3D is an encoded equals sign, so the backend receives -csearch_path=<schema>.
  _url = _server + (_server.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + _schema;
}

PostgresTestDatabase::~PostgresTestDatabase() {
  try {
    pqxx::connection connection(_server);
    pqxx::nontransaction txn(connection);
    txn.exec("DROP SCHEMA " + txn.quote_name(_schema) + " CASCADE");
  } catch (...) {
    // A leftover schema only costs space in the throwaway test server.
  }
}

void PostgresTestDatabase::Exec(const std::string& sql) const {
  pqxx::connection connection(_url);
  pqxx::nontransaction txn(connection);
  txn.exec(sql);
}

}  // namespace flarewisp::server::test
