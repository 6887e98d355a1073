#include "server/sqlite_share_store.h"

#include <sqlite3.h>

#include "server/password_hash.h"

namespace brindle::server {
namespace {

// How long a statement waits for another process's write.
constexpr int kBusyMilliseconds = 5000;

}  // namespace

// One prepared statement; values are bound by position (from 1).
class TSqliteShareStore::TStatement {
 public:
  // When preparing fails SQLite leaves the handle null, so nothing leaks although the destructor
  // does not run after the throw.
  TStatement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
      Fail("prepare");
  }
  // This also ends a read that stopped at its first row, as the lookups below do.
  ~TStatement() { sqlite3_finalize(statement_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int at, const std::string& bytes) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before the step.
    // SQLite never treats a BLOB and a TEXT value as equal, so names and fingerprints must be both
    // stored and searched through this overload. An empty string binds as an empty blob, not NULL,
    // and so satisfies the NOT NULL columns.
    if (sqlite3_bind_blob64(statement_, at, bytes.data(), bytes.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
      Fail("bind");
    }
    return *this;
  }
  TStatement& Bind(int at, int64_t value) {
    if (sqlite3_bind_int64(statement_, at, value) != SQLITE_OK)
      Fail("bind");
    return *this;
  }

  // True while a row is there.
  bool Step() {
    // A write takes effect only when stepped; having no rows, it returns false at once on success.
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
      return true;
    if (result != SQLITE_DONE)
      Fail("step");
    return false;
  }

  std::string Bytes(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return data == nullptr
               ? std::string()
               : std::string(data, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }
  int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  sqlite3_stmt* get() const { return statement_; }

 private:
  // The text belongs to the latest failed call on the connection, so it has to be read before any
  // other call is made there.
  [[noreturn]] void Fail(const char* what) const {
    throw EStoreError(std::string("database ") + what + " failed: " + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

namespace {

// Resets a kept statement when its use ends, so that it holds no read of the file open (a
// kept snapshot would hide other processes' commits).
class TResetAfter {
 public:
  explicit TResetAfter(sqlite3_stmt* statement) : statement_(statement) {}
  ~TResetAfter() { sqlite3_reset(statement_); }
  TResetAfter(const TResetAfter&) = delete;
  TResetAfter& operator=(const TResetAfter&) = delete;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace

TSqliteShareStore::TStatement& TSqliteShareStore::TConnection::Prepared(const char* sql) {
  auto& statement = prepared[sql];
  if (!statement) {
    statement = std::make_unique<TStatement>(db, sql);
  } else {
    sqlite3_reset(statement->get());
    sqlite3_clear_bindings(statement->get());
  }
  return *statement;
}

TSqliteShareStore::TConnection::~TConnection() {
  prepared.clear();
  sqlite3_close(db);
}

TSqliteShareStore::TConnection& TSqliteShareStore::Reader(std::unique_lock<std::mutex>& lock) {
  for (const auto& reader : readers_) {
    std::unique_lock tried(reader->mutex, std::try_to_lock);
    if (tried.owns_lock()) {
      lock = std::move(tried);
      return reader->connection;
    }
  }
  lock = std::unique_lock(readers_.front()->mutex);
  return readers_.front()->connection;
}

TSqliteShareStore::TSqliteShareStore(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // The connection closes with main_.
    const std::string cause = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    throw EStoreError("cannot open the database " + path + ": " + cause);
  }
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  // Readers do not wait for a writer, also in another server process.
  SetWriteAheadLog();
  Upgrade();
  for (int i = 0; i < kReaders; ++i) {
    auto& reader = readers_.emplace_back(std::make_unique<TReader>());
    sqlite3*& db = reader->connection.db;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      throw EStoreError("cannot open the database " + path + ": " +
                        (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
    }
    sqlite3_busy_timeout(db, kBusyMilliseconds);
  }
}

TSqliteShareStore::~TSqliteShareStore() = default;

// Several processes opening a new file at once (`user add` run together) may find the
// switch to the write-ahead log busy without waiting for it: it is tried again. The log is
// checkpointed every 256 pages and cut back to 1 MB afterwards, so that it cannot grow with
// the pool.
void TSqliteShareStore::SetWriteAheadLog() {
  for (int waited = 0;; waited += 10) {
    const int result = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK)
      break;
    if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) || waited >= kBusyMilliseconds)
      throw EStoreError(std::string("database setup failed: ") + sqlite3_errmsg(db_));
    sqlite3_sleep(10);
  }
  Execute("PRAGMA wal_autocheckpoint=256");
  Execute("PRAGMA journal_size_limit=1048576");
}

void TSqliteShareStore::Execute(const std::string& sql) {
  TStatement statement(db_, sql.c_str());
  while (statement.Step()) {
  }
}

// The tables of the first servers (without a version row, version 0) are made when missing,
// then every step up to the current version runs, in one transaction.
void TSqliteShareStore::Upgrade() {
  Execute("BEGIN IMMEDIATE");
  try {
    Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    TStatement read(db_, "SELECT version FROM schema_version");
    const int64_t version = read.Step() ? read.Int(0) : 0;
    if (version > kSchemaVersion) {
      throw EStoreError("the database was made by a newer server (schema version " +
                        std::to_string(version) + ")");
    }
    if (version < 1) {
      Execute(
          "CREATE TABLE IF NOT EXISTS accounts ("
          " name BLOB PRIMARY KEY, salt BLOB NOT NULL, hash BLOB NOT NULL,"
          " batch INTEGER NOT NULL DEFAULT 0)");
      Execute(
          "CREATE TABLE IF NOT EXISTS posts ("
          " id INTEGER PRIMARY KEY AUTOINCREMENT, name BLOB NOT NULL,"
          " fingerprint BLOB NOT NULL UNIQUE, title BLOB NOT NULL, body BLOB NOT NULL,"
          " uploader BLOB NOT NULL)");
      // Accounts of the first servers keep the work factor they were hashed with.
      Execute("ALTER TABLE accounts ADD COLUMN iterations INTEGER NOT NULL DEFAULT " +
              std::to_string(kFirstHashIterations));
    }
    if (version < 2) {
      Execute(
          "CREATE TABLE IF NOT EXISTS login_failures (key BLOB PRIMARY KEY,"
          " failures INTEGER NOT NULL, last_failure INTEGER NOT NULL, next_slot INTEGER NOT NULL)");
    }
    if (version != kSchemaVersion) {
      Execute("DELETE FROM schema_version");
      TStatement write(db_, "INSERT INTO schema_version (version) VALUES (?1)");
      write.Bind(1, int64_t{kSchemaVersion}).Step();
    }
    Execute("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

bool TSqliteShareStore::PutAccount(const TStoredAccount& account) {
  std::lock_guard lock(mutex_);
  // This lookup only serves the return value; the statement below handles new and existing names
  // alike.
  TStatement find(db_, "SELECT 1 FROM accounts WHERE name = ?1");
  const bool existed = find.Bind(1, account.name).Step();
  TStatement store(db_,
                   "INSERT INTO accounts (name, salt, hash, batch, iterations)"
                   " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(name) DO UPDATE"
                   " SET salt = ?2, hash = ?3, batch = ?4, iterations = ?5");
  store.Bind(1, account.name)
      .Bind(2, account.salt)
      .Bind(3, account.hash)
      .Bind(4, int64_t{account.batch ? 1 : 0})
      .Bind(5, int64_t{account.iterations})
      .Step();
  return !existed;
}

std::optional<TStoredAccount> TSqliteShareStore::FindAccount(const std::string& name) {
  std::unique_lock<std::mutex> lock;
  TStatement& find =
      Reader(lock).Prepared("SELECT salt, hash, iterations, batch FROM accounts WHERE name = ?1");
  const TResetAfter reset(find.get());
  if (!find.Bind(1, name).Step())
    return std::nullopt;
  return TStoredAccount{name, find.Bytes(0), find.Bytes(1), static_cast<int>(find.Int(2)),
                        find.Int(3) != 0};
}

void TSqliteShareStore::ReplaceHash(const TStoredAccount& account, const std::string& oldHash) {
  std::lock_guard lock(mutex_);
  // Comparing and replacing happen in one statement, so no other write fits between them. If no
  // row matches, the call ends silently. The batch right is left as stored.
  TStatement store(db_,
                   "UPDATE accounts SET salt = ?2, hash = ?3, iterations = ?4"
                   " WHERE name = ?1 AND hash = ?5");
  store.Bind(1, account.name)
      .Bind(2, account.salt)
      .Bind(3, account.hash)
      .Bind(4, int64_t{account.iterations})
      .Bind(5, oldHash)
      .Step();
}

std::vector<std::pair<std::string, int64_t>> TSqliteShareStore::FingerprintsAfter(int64_t afterId) {
  std::lock_guard lock(mutex_);
  TStatement list(db_, "SELECT fingerprint, id FROM posts WHERE id > ?1 ORDER BY id");
  list.Bind(1, afterId);
  std::vector<std::pair<std::string, int64_t>> lines;
  // The rows are collected first, so the lock is free again while the caller builds its reply.
  while (list.Step())
    lines.emplace_back(list.Bytes(0), list.Int(1));
  return lines;
}

std::vector<int64_t> TSqliteShareStore::PostIdsAfter(int64_t afterId) {
  std::lock_guard lock(mutex_);
  TStatement list(db_, "SELECT id FROM posts WHERE id > ?1 ORDER BY id");
  list.Bind(1, afterId);
  std::vector<int64_t> ids;
  while (list.Step())
    ids.push_back(list.Int(0));
  return ids;
}

std::optional<TStoredPost> TSqliteShareStore::Post(int64_t id) {
  std::lock_guard lock(mutex_);
  TStatement find(db_, "SELECT name, fingerprint, title, body, uploader FROM posts WHERE id = ?1");
  if (!find.Bind(1, id).Step())
    return std::nullopt;
  // The id comes from the argument because the SELECT leaves it out, so column 0 is the name.
  return TStoredPost{id, find.Bytes(0), find.Bytes(1), find.Bytes(2), find.Bytes(3), find.Bytes(4)};
}

std::optional<int64_t> TSqliteShareStore::FindFingerprint(const std::string& fingerprint) {
  std::lock_guard lock(mutex_);
  // The UNIQUE constraint on fingerprint allows at most one row, so one step is enough.
  TStatement find(db_, "SELECT id FROM posts WHERE fingerprint = ?1");
  if (!find.Bind(1, fingerprint).Step())
    return std::nullopt;
  return find.Int(0);
}

// SQLite lets one writer at a time hold the file from the insert to its commit, so ids
// (AUTOINCREMENT: never reused) commit in the order they are handed out. A known fingerprint
// is looked for inside the insert, so that it takes no id.
std::optional<int64_t> TSqliteShareStore::AddPost(const TStoredPost& post) {
  std::lock_guard lock(mutex_);
  TStatement store(db_,
                   "INSERT INTO posts (name, fingerprint, title, body, uploader)"
                   " SELECT ?1, ?2, ?3, ?4, ?5"
                   " WHERE NOT EXISTS (SELECT 1 FROM posts WHERE fingerprint = ?2)");
  store.Bind(1, post.name)
      .Bind(2, post.fingerprint)
      .Bind(3, post.title)
      .Bind(4, post.text)
      .Bind(5, post.uploader)
      .Step();
  // The change count must be tested first: after a duplicate, last_insert_rowid would still give
  // the id of an earlier insert, say 41. Both values belong to the connection, so the mutex has to
  // stay held from the insert until they are read.
  if (sqlite3_changes(db_) == 0)
    return std::nullopt;
  return sqlite3_last_insert_rowid(db_);
}

int64_t TSqliteShareStore::PostsVersion() {
  std::unique_lock<std::mutex> lock;
  TStatement& read = Reader(lock).Prepared("SELECT coalesce(max(id), 0) FROM posts");
  const TResetAfter reset(read.get());
  return read.Step() ? read.Int(0) : 0;
}

std::vector<TLoginCount> TSqliteShareStore::ReadCounts(TConnection& connection,
                                                       const std::vector<std::string>& keys) {
  std::vector<TLoginCount> counts;
  TStatement& read = connection.Prepared(
      "SELECT failures, last_failure, next_slot FROM login_failures WHERE key = ?1");
  const TResetAfter reset(read.get());
  for (const std::string& key : keys) {
    sqlite3_reset(read.get());
    counts.push_back(read.Bind(1, key).Step()
                         ? TLoginCount{static_cast<int>(read.Int(0)), read.Int(1), read.Int(2)}
                         : TLoginCount{});
  }
  return counts;
}

std::vector<TLoginCount> TSqliteShareStore::LoginCounts(const std::vector<std::string>& keys) {
  std::unique_lock<std::mutex> lock;
  return ReadCounts(Reader(lock), keys);
}

void TSqliteShareStore::ChangeLoginCounts(
    const std::vector<std::string>& keys,
    const std::function<void(std::vector<TLoginCount>&)>& change) {
  std::lock_guard lock(mutex_);
  Execute("BEGIN IMMEDIATE");
  try {
    std::vector<TLoginCount> counts = ReadCounts(main_, keys);
    change(counts);
    TStatement store(db_,
                     "INSERT INTO login_failures (key, failures, last_failure, next_slot)"
                     " VALUES (?1, ?2, ?3, ?4) ON CONFLICT(key) DO UPDATE"
                     " SET failures = ?2, last_failure = ?3, next_slot = ?4");
    TStatement remove(db_, "DELETE FROM login_failures WHERE key = ?1");
    for (size_t i = 0; i < keys.size(); ++i) {
      TStatement& statement = counts[i].failures == 0 ? remove : store;
      sqlite3_reset(statement.get());
      statement.Bind(1, keys[i]);
      if (counts[i].failures != 0) {
        statement.Bind(2, int64_t{counts[i].failures})
            .Bind(3, counts[i].lastFailure)
            .Bind(4, counts[i].nextSlot);
      }
      statement.Step();
    }
    Execute("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void TSqliteShareStore::ForgetLoginCounts(int64_t before) {
  std::lock_guard lock(mutex_);
  TStatement forget(db_, "DELETE FROM login_failures WHERE last_failure < ?1");
  forget.Bind(1, before).Step();
}

}  // namespace brindle::server
