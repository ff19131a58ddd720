/*
 * Picks the store by the address's prefix: an sqlite address is cut down to its path, a postgres
 * one is handed on whole, and anything else, or an empty sqlite path, throws StoreError.
 */
#include "server/PostgresStore.h"
#include "server/SqliteStore.h"
#include "server/Store.h"

namespace flarewisp::server {

std::unique_ptr<Store> OpenStore(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string path = url.substr(7);
    if (path.empty()) throw StoreError("sqlite: empty path");
    return std::make_unique<SqliteStore>(path);
  }
  if (url.rfind("postgres://", 0) == 0 || url.rfind("postgresql://", 0) == 0) {
    return std::make_unique<PostgresStore>(url);
  }
  throw StoreError("unknown store address (expected sqlite:PATH or postgres://...)");
}

}  // namespace flarewisp::server
