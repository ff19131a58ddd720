#include "PostgresTestDatabase.h"

#include <pqxx/pqxx>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace flarewisp::server::test {

std::optional<std::string> PostgresTestDatabase::ServerUrl() {
    const char* url = std::getenv("FLAREWISP_TEST_POSTGRES");
    if (!url || !*url) return std::nullopt;
    return std::string(url);
}

PostgresTestDatabase::PostgresTestDatabase() {
    const auto server = ServerUrl();
    if (!server) throw std::runtime_error("FLAREWISP_TEST_POSTGRES is not set");
    server_ = *server;
    static std::atomic<int> counter{0};
    std::random_device random;
    schema_ = "fwtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(random() % 100000);
    pqxx::connection connection(server_);
    pqxx::nontransaction txn(connection);
    txn.exec("CREATE SCHEMA " + txn.quote_name(schema_));
    url_ = server_ + (server_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
}

PostgresTestDatabase::~PostgresTestDatabase() {
    try {
        pqxx::connection connection(server_);
        pqxx::nontransaction txn(connection);
        txn.exec("DROP SCHEMA " + txn.quote_name(schema_) + " CASCADE");
    } catch (...) {
        // A leftover schema only costs space in the throwaway test server.
    }
}

void PostgresTestDatabase::Exec(const std::string& sql) const {
    pqxx::connection connection(url_);
    pqxx::nontransaction txn(connection);
    txn.exec(sql);
}

} // namespace flarewisp::server::test
