// The server's two storage engines, for tests that run against both.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "postgres_cluster.h"
#include "support/temp_dir.h"

namespace brindle::test {

enum class TEngine { Sqlite, Postgres };

inline std::string EngineName(const testing::TestParamInfo<TEngine>& info) {
  return info.param == TEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

// The database of a test: a new SQLite file in `home`, or a new database on the test
// PostgreSQL cluster.
inline std::string NewDatabase(TEngine engine, const TTempDir& home) {
  return engine == TEngine::Sqlite ? home / "share.db" : TPostgresCluster::Get().NewDatabase();
}

}  // namespace brindle::test
