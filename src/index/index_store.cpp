#include "index/index_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "index/checksum_vfs.h"

namespace brindle {
namespace {

// 2: pages with checksums, one file without a journal beside it.
constexpr int kSchemaVersion = 2;
constexpr int kBusyTimeoutMs = 2000;

// Failures that say the file is damaged or not an index (codes are extended).
bool UnusableCode(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_SCHEMA ||
         primary == SQLITE_FORMAT || code == SQLITE_IOERR_DATA || code == SQLITE_IOERR_SHORT_READ;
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

TIndexStore::TIndexStore(const std::string& path, TIndexAccess access) : path_(path) {
  // One connection serves one thread (the store is not shared): SQLite's own locking of the
  // connection would only cost a mutex round trip on every call.
  const int flags = SQLITE_OPEN_NOMUTEX |
                    (access == TIndexAccess::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                   : SQLITE_OPEN_READONLY);
  const int code = sqlite3_open_v2(path.c_str(), &db_, flags, ChecksumVfsName());
  if (code != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw EIndexError("search index " + path + ": " + message, false);
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // No mapping (the checksum layer offers none either): a truncation would fault it. The
    // journal stays in memory and no page of a batch reaches the file before its commit.
    Exec("PRAGMA mmap_size=0");
    Exec("PRAGMA journal_mode=MEMORY");
    Exec("PRAGMA cache_spill=OFF");
    Exec("PRAGMA temp_store=MEMORY");
    Exec("PRAGMA synchronous=NORMAL");
    const int64_t found = Pragma("PRAGMA user_version");
    if (found == 0 && Pragma("PRAGMA page_count") == 0) {
      if (access == TIndexAccess::Read)
        throw EIndexError("search index " + path + ": not built yet", false);
      MakeIndex();
    } else if (found != kSchemaVersion) {
      throw EIndexError("search index " + path + ": unknown version " + std::to_string(found),
                        true);
    }
  } catch (...) {
    statements_.clear();
    sqlite3_close(db_);
    throw;
  }
}

void TIndexStore::MakeIndex() {
  // Every page of the new file keeps room for its checksum, and the file a salt of its own.
  int reserve = kChecksumBytes;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
  int32_t salt = 0;
  sqlite3_randomness(sizeof salt, &salt);
  Exec("BEGIN IMMEDIATE");
  // Another connection may have made it meanwhile: a second salt would spoil its pages.
  if (Pragma("PRAGMA user_version") == 0) {
    Exec(("PRAGMA application_id=" + std::to_string(salt)).c_str());
    Exec("CREATE TABLE meta(key TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID");
    Exec(
        "CREATE TABLE posts(id INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE,"
        " size INTEGER, mtime INTEGER, ctime INTEGER, inode INTEGER)");
    Exec(
        "CREATE VIRTUAL TABLE grams USING fts5(body, content='',"
        " tokenize='trigram case_sensitive 1', detail='none', columnsize=0)");
    Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  }
  Exec("COMMIT");
}

TIndexStore::~TIndexStore() {
  statements_.clear();
  sqlite3_close(db_);
}

void TIndexStore::Fail(const std::string& what, int code) {
  // The checksum layer's refusal reaches SQLite's text only as "disk I/O error".
  const std::string message =
      code == SQLITE_IOERR_DATA
          ? "a page is not as it was written (the file is damaged, cut short or no index)"
          : sqlite3_errmsg(db_);
  throw EIndexError("search index " + path_ + ": " + what + ": " + message, UnusableCode(code));
}

void TIndexStore::Exec(const char* sql) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK)
    Fail(std::string("running \"") + sql + "\"", code);
}

int64_t TIndexStore::Pragma(const char* sql) {
  TStatement pragma(*this, sql);
  const int64_t value = pragma.Step() ? pragma.Int(0) : 0;
  pragma.Finish();
  return value;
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
  // Room for as many posts as ids were given (no fewer than there are posts): the greatest
  // id is one look in the table, where counting the posts would read all of it.
  stamps.reserve(static_cast<size_t>(std::max<int64_t>(GreatestPostId(), 0)));
  // Blobs compare as bytes: the order of the unique index on name is byte order.
  TStatement& all = Prepared("SELECT name, size, mtime, ctime, inode FROM posts ORDER BY name");
  while (all.Step())
    stamps.emplace_back(all.Bytes(0), TPostStamp{all.Int(1), all.Int(2), all.Int(3), all.Int(4)});
  return stamps;
}

int64_t TIndexStore::GreatestPostId() {
  TStatement& greatest = Prepared("SELECT max(id) FROM posts");
  greatest.Step();
  const int64_t id = greatest.Int(0);
  greatest.Finish();
  return id;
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
  if (next.empty())
    return 1;
  int64_t id = 0;
  const auto [end, error] = std::from_chars(next.data(), next.data() + next.size(), id);
  if (error != std::errc() || end != next.data() + next.size() || id < 1)
    throw EIndexError("search index " + path_ + ": the next row id is \"" + next + "\"", true);
  return id;
}

int64_t TIndexStore::Garbage() {
  return NextRowId() - 1 - PostCount();
}

void TIndexStore::Begin() {
  Exec("BEGIN IMMEDIATE");
}

void TIndexStore::Commit() {
  Prepared("INSERT OR REPLACE INTO meta(key, value) VALUES('generation', hex(randomblob(8)))")
      .Run();
  Exec("COMMIT");
}

std::string TIndexStore::Generation() {
  return Meta("generation");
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

int64_t TIndexStore::CandidateCount(const std::string& trigramQuery, int64_t limit) {
  TStatement& count = Prepared(
      "SELECT count(*) FROM (SELECT 1 FROM grams CROSS JOIN posts ON posts.id = grams.rowid"
      " WHERE grams MATCH ?1 LIMIT ?2)");
  count.BindText(1, trigramQuery).Bind(2, limit);
  count.Step();
  const int64_t found = count.Int(0);
  count.Finish();
  return found;
}

}  // namespace brindle
