#include "index/index_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace brindle {
namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;

bool UnusableCode(int code) {
  code &= 0xFF;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_SCHEMA;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

// One prepared statement, reset before each use.
class TIndexStore::TStatement {
 public:
  TStatement(TIndexStore& store, const char* sql) : store_(store) {
    const int code =
        sqlite3_prepare_v3(store.db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (code != SQLITE_OK)
      store.Fail(std::string("preparing \"") + sql + "\"", code);
  }
  ~TStatement() { sqlite3_finalize(stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Start() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return *this;
  }
  TStatement& Bind(int at, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, at, value));
    return *this;
  }
  TStatement& BindBlob(int at, std::string_view bytes) {
    Check(sqlite3_bind_blob64(stmt_, at, bytes.data(), bytes.size(), SQLITE_STATIC));
    return *this;
  }
  TStatement& BindText(int at, std::string_view text) {
    Check(sqlite3_bind_text64(stmt_, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
  }
  // True while a row is there.
  bool Step() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW)
      return true;
    if (code != SQLITE_DONE)
      Check(code);
    return false;
  }
  void Run() {
    while (Step()) {
    }
  }
  // Ends a read that stopped at a row, so that the statement holds no read transaction: a
  // connection keeping an old snapshot cannot begin writing after another one committed.
  void Finish() { sqlite3_reset(stmt_); }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Bytes(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt_, column));
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
  }

 private:
  void Check(int code) {
    if (code != SQLITE_OK) {
      sqlite3_reset(stmt_);
      store_.Fail("running \"" + std::string(sqlite3_sql(stmt_)) + "\"", code);
    }
  }

  TIndexStore& store_;
  sqlite3_stmt* stmt_ = nullptr;
};

TIndexStore::TIndexStore(const std::string& path) : path_(path) {
  const int code =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (code != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw EIndexError("search index " + path + ": " + message, false);
  }
  try {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    SwitchToWriteAheadLog();
    Exec("PRAGMA synchronous=NORMAL");
    TStatement version(*this, "PRAGMA user_version");
    version.Step();
    const int64_t found = version.Int(0);
    version.Finish();
    if (found != 0 && found != kSchemaVersion)
      throw EIndexError("search index " + path + ": unknown version " + std::to_string(found),
                        true);
    if (found == 0) {
      Exec("BEGIN IMMEDIATE");
      Exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID");
      Exec(
          "CREATE TABLE IF NOT EXISTS posts(id INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE,"
          " size INTEGER, mtime INTEGER, ctime INTEGER, inode INTEGER)");
      Exec(
          "CREATE VIRTUAL TABLE IF NOT EXISTS grams USING fts5(body, content='',"
          " tokenize='trigram case_sensitive 1', detail='none', columnsize=0)");
      Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
      Exec("COMMIT");
    }
  } catch (...) {
    statements_.clear();
    sqlite3_close(db_);
    throw;
  }
}

TIndexStore::~TIndexStore() {
  statements_.clear();
  sqlite3_close(db_);
}

void TIndexStore::Fail(const std::string& what, int code) {
  const std::string message = sqlite3_errmsg(db_);
  throw EIndexError("search index " + path_ + ": " + what + ": " + message, UnusableCode(code));
}

void TIndexStore::SwitchToWriteAheadLog() {
  // While another connection switches a new file, SQLite reports the file busy at once instead
  // of calling the busy handler; so the switch is tried again for as long as that would wait.
  const char* const sql = "PRAGMA journal_mode=WAL";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
      return;
    if ((code & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= giveUp)
      Fail(std::string("running \"") + sql + "\"", code);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TIndexStore::Exec(const char* sql) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK)
    Fail(std::string("running \"") + sql + "\"", code);
}

TIndexStore::TStatement& TIndexStore::Prepared(const char* sql) {
  std::unique_ptr<TStatement>& statement = statements_[sql];
  if (!statement)
    statement = std::make_unique<TStatement>(*this, sql);
  return statement->Start();
}

std::string TIndexStore::Meta(const std::string& key) {
  TStatement& get = Prepared("SELECT value FROM meta WHERE key = ?1");
  get.BindText(1, key);
  const std::string value = get.Step() ? get.Bytes(0) : std::string();
  get.Finish();
  return value;
}

void TIndexStore::SetMeta(const std::string& key, const std::string& value) {
  Prepared("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)")
      .BindText(1, key)
      .BindBlob(2, value)
      .Run();
}

TNamedStamps TIndexStore::Stamps() {
  TNamedStamps stamps;
  stamps.reserve(static_cast<size_t>(PostCount()));
  // Blobs compare as bytes: the order of the unique index on name is byte order.
  TStatement& all = Prepared("SELECT name, size, mtime, ctime, inode FROM posts ORDER BY name");
  while (all.Step())
    stamps.emplace_back(all.Bytes(0), TPostStamp{all.Int(1), all.Int(2), all.Int(3), all.Int(4)});
  return stamps;
}

int64_t TIndexStore::PostCount() {
  TStatement& count = Prepared("SELECT count(*) FROM posts");
  count.Step();
  const int64_t posts = count.Int(0);
  count.Finish();
  return posts;
}

int64_t TIndexStore::NextRowId() {
  const std::string next = Meta("next_id");
  return next.empty() ? 1 : std::stoll(next);
}

int64_t TIndexStore::Garbage() {
  return NextRowId() - 1 - PostCount();
}

void TIndexStore::Begin() {
  Exec("BEGIN IMMEDIATE");
}

void TIndexStore::Commit() {
  Exec("COMMIT");
}

void TIndexStore::PutPost(const std::string& name, const TPostStamp& stamp, std::string_view text) {
  const int64_t id = NextRowId();
  Prepared("INSERT INTO grams(rowid, body) VALUES(?1, ?2)").Bind(1, id).BindText(2, text).Run();
  RemovePost(name);
  Prepared("INSERT INTO posts(id, name, size, mtime, ctime, inode) VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
      .Bind(1, id)
      .BindBlob(2, name)
      .Bind(3, stamp.Size)
      .Bind(4, stamp.MtimeNs)
      .Bind(5, stamp.CtimeNs)
      .Bind(6, stamp.Inode)
      .Run();
  SetMeta("next_id", std::to_string(id + 1));
}

void TIndexStore::RemovePost(const std::string& name) {
  Prepared("DELETE FROM posts WHERE name = ?1").BindBlob(1, name).Run();
}

void TIndexStore::Clear() {
  Exec("DELETE FROM posts");
  Exec("INSERT INTO grams(grams) VALUES('delete-all')");
  Exec("DELETE FROM meta WHERE key = 'next_id'");
}

std::vector<std::string> TIndexStore::Candidates(const std::string& trigramQuery) {
  // The trigram table drives the join: only its matches are looked up by row id.
  TStatement& find = Prepared(
      "SELECT posts.name FROM grams CROSS JOIN posts ON posts.id = grams.rowid"
      " WHERE grams MATCH ?1");
  find.BindText(1, trigramQuery);
  std::vector<std::string> names;
  while (find.Step())
    names.push_back(find.Bytes(0));
  return names;
}

int64_t TIndexStore::FileBytes() const {
  return FileSize(path_) + FileSize(path_ + "-wal");
}

}  // namespace brindle
