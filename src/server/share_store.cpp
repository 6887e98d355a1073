#include "server/share_store.h"

#include <sqlite3.h>

#include "server/password_hash.h"

namespace brindle::server {
namespace {

// One prepared statement; values are bound by position (from 1).
class TStatement {
 public:
  TStatement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
      Fail("prepare");
  }
  ~TStatement() { sqlite3_finalize(statement_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int at, const std::string& bytes) {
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

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw EStoreError(std::string("database ") + what + " failed: " + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

TShareStore::TShareStore(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string cause = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw EStoreError("cannot open the database " + path + ": " + cause);
  }
  sqlite3_busy_timeout(db_, 5000);
  Execute(
      "CREATE TABLE IF NOT EXISTS accounts ("
      " name BLOB PRIMARY KEY, salt BLOB NOT NULL, hash BLOB NOT NULL,"
      " batch INTEGER NOT NULL DEFAULT 0)");
  Execute(
      "CREATE TABLE IF NOT EXISTS posts ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT, name BLOB NOT NULL,"
      " fingerprint BLOB NOT NULL UNIQUE, title BLOB NOT NULL, body BLOB NOT NULL,"
      " uploader BLOB NOT NULL)");
}

TShareStore::~TShareStore() {
  sqlite3_close(db_);
}

void TShareStore::Execute(const char* sql) {
  TStatement statement(db_, sql);
  while (statement.Step()) {
  }
}

bool TShareStore::AddUser(const std::string& name, const std::string& digest, bool batch) {
  const std::string salt = NewSalt();
  const std::string hash = HashDigest(digest, salt);
  std::lock_guard lock(mutex_);
  TStatement find(db_, "SELECT 1 FROM accounts WHERE name = ?1");
  const bool existed = find.Bind(1, name).Step();
  TStatement store(db_,
                   "INSERT INTO accounts (name, salt, hash, batch) VALUES (?1, ?2, ?3, ?4)"
                   " ON CONFLICT(name) DO UPDATE SET salt = ?2, hash = ?3, batch = ?4");
  store.Bind(1, name).Bind(2, salt).Bind(3, hash).Bind(4, int64_t{batch ? 1 : 0}).Step();
  return !existed;
}

std::optional<TAccount> TShareStore::Login(const std::string& name, const std::string& digest) {
  std::string salt;
  std::string hash;
  TAccount account{name};
  {
    std::lock_guard lock(mutex_);
    TStatement find(db_, "SELECT salt, hash, batch FROM accounts WHERE name = ?1");
    if (!find.Bind(1, name).Step())
      return std::nullopt;
    salt = find.Bytes(0);
    hash = find.Bytes(1);
    account.batch = find.Int(2) != 0;
  }
  if (!SameHash(HashDigest(digest, salt), hash))
    return std::nullopt;
  return account;
}

std::vector<std::pair<std::string, int64_t>> TShareStore::FingerprintsAfter(int64_t afterId) {
  std::lock_guard lock(mutex_);
  TStatement list(db_, "SELECT fingerprint, id FROM posts WHERE id > ?1 ORDER BY id");
  list.Bind(1, afterId);
  std::vector<std::pair<std::string, int64_t>> lines;
  while (list.Step())
    lines.emplace_back(list.Bytes(0), list.Int(1));
  return lines;
}

std::vector<int64_t> TShareStore::PostIdsAfter(int64_t afterId) {
  std::lock_guard lock(mutex_);
  TStatement list(db_, "SELECT id FROM posts WHERE id > ?1 ORDER BY id");
  list.Bind(1, afterId);
  std::vector<int64_t> ids;
  while (list.Step())
    ids.push_back(list.Int(0));
  return ids;
}

std::optional<TStoredPost> TShareStore::Post(int64_t id) {
  std::lock_guard lock(mutex_);
  TStatement find(db_, "SELECT name, fingerprint, title, body, uploader FROM posts WHERE id = ?1");
  if (!find.Bind(1, id).Step())
    return std::nullopt;
  return TStoredPost{id, find.Bytes(0), find.Bytes(1), find.Bytes(2), find.Bytes(3), find.Bytes(4)};
}

std::optional<int64_t> TShareStore::FindFingerprint(const std::string& fingerprint) {
  std::lock_guard lock(mutex_);
  TStatement find(db_, "SELECT id FROM posts WHERE fingerprint = ?1");
  if (!find.Bind(1, fingerprint).Step())
    return std::nullopt;
  return find.Int(0);
}

std::optional<int64_t> TShareStore::AddPost(const TStoredPost& post) {
  std::lock_guard lock(mutex_);
  TStatement store(db_,
                   "INSERT INTO posts (name, fingerprint, title, body, uploader)"
                   " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(fingerprint) DO NOTHING");
  store.Bind(1, post.name)
      .Bind(2, post.fingerprint)
      .Bind(3, post.title)
      .Bind(4, post.text)
      .Bind(5, post.uploader)
      .Step();
  if (sqlite3_changes(db_) == 0)
    return std::nullopt;
  return sqlite3_last_insert_rowid(db_);
}

}  // namespace brindle::server
