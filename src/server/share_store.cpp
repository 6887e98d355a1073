/*
 * Chooses the storage engine by the prefix of the address, so callers deal only with TShareStore.
 * Whatever is not a PostgreSQL URI is taken as an SQLite path.
 */
#include "server/share_store.h"

#include "server/postgres_share_store.h"
#include "server/sqlite_share_store.h"

namespace brindle::server {

bool IsPostgresAddress(std::string_view where) {
  return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<TShareStore> OpenShareStore(const std::string& where, int connections) {
  if (IsPostgresAddress(where))
    return std::make_unique<TPostgresShareStore>(where, connections);
  return std::make_unique<TSqliteShareStore>(where);
}

}  // namespace brindle::server
