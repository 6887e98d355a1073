#include "server/postgres_share_store.h"

#include <libpq-fe.h>

#include <algorithm>

namespace brindle::server {
namespace {

// Type ids of the values sent and read in binary form.
constexpr Oid kByteaType = 17;
constexpr Oid kInt8Type = 20;
constexpr Oid kInt4Type = 23;
constexpr Oid kBoolType = 16;

// Any fixed number: the lock that lets one server process at a time create or upgrade the
// tables.
constexpr int64_t kSchemaLock = 0x4272696e646c65;  // "Brindle"

// Binary parameters travel in network byte order. Filling from the last byte backwards,
// BigEndian(258, 4) gives the bytes 0, 0, 1, 2.
std::string BigEndian(uint64_t value, int bytes) {
  std::string text(static_cast<size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i, value >>= 8)
    text[static_cast<size_t>(i)] = static_cast<char>(value & 0xff);
  return text;
}

// The values of one statement, each in binary form with its type.
class TParams {
 public:
  TParams& Bytes(const std::string& bytes) { return Add(bytes, kByteaType); }
  TParams& Int8(int64_t value) {
    return Add(BigEndian(static_cast<uint64_t>(value), 8), kInt8Type);
  }
  // Going through uint32_t keeps a negative value in its own 4 bytes: -1 is sent as four bytes of
  // 0xff.
  TParams& Int4(int value) { return Add(BigEndian(static_cast<uint32_t>(value), 4), kInt4Type); }
  TParams& Bool(bool value) { return Add(std::string(1, value ? '\1' : '\0'), kBoolType); }

  int Count() const { return static_cast<int>(values_.size()); }
  const Oid* Types() const { return types_.data(); }
  // The pointers lead into values_, so they hold only while this object lives and no further value
  // is added.
  std::vector<const char*> Values() const {
    std::vector<const char*> pointers;
    for (const std::string& value : values_)
      pointers.push_back(value.data());
    return pointers;
  }
  // Binary values may contain zero bytes, so the server needs explicit lengths rather than
  // terminated strings.
  std::vector<int> Lengths() const {
    std::vector<int> lengths;
    for (const std::string& value : values_)
      lengths.push_back(static_cast<int>(value.size()));
    return lengths;
  }

 private:
  // Every value passes through here, which keeps values_ and types_ the same length; the order of
  // the calls decides which value is $1, $2 and so on.
  TParams& Add(std::string value, Oid type) {
    values_.push_back(std::move(value));
    types_.push_back(type);
    return *this;
  }

  std::vector<std::string> values_;
  std::vector<Oid> types_;
};

// The rows of one statement, read in binary form.
class TRows {
 public:
  // Takes ownership of the result and clears it in the destructor; copying is deleted because two
  // owners would clear it twice.
  explicit TRows(PGresult* result) : result_(result) {}
  ~TRows() { PQclear(result_); }
  TRows(const TRows&) = delete;
  TRows& operator=(const TRows&) = delete;

  int Count() const { return PQntuples(result_); }
  // Built from pointer and length, so bytes after an embedded zero are kept. A NULL column would
  // read as an empty string.
  std::string Bytes(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<size_t>(PQgetlength(result_, row, column)));
  }
  // Puts the big-endian bytes together again: 0, 0, 1, 2 gives 258. Four bytes of 0xff give -1,
  // not 4294967295.
  int64_t Int(int row, int column) const {
    uint64_t value = 0;
    for (const char c : Bytes(row, column))
      value = (value << 8) | static_cast<unsigned char>(c);
    // A 4-byte value is signed in its own width.
    if (PQgetlength(result_, row, column) == 4)
      return static_cast<int32_t>(static_cast<uint32_t>(value));
    return static_cast<int64_t>(value);
  }
  bool Bool(int row, int column) const { return Bytes(row, column) == std::string(1, '\1'); }

 private:
  PGresult* result_;
};

std::string ErrorOf(const PGconn* connection) {
  std::string message = PQerrorMessage(connection);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
    message.pop_back();
  return message;
}

// Runs `sql` with `params`; throws EStoreError when it fails.
std::unique_ptr<TRows> Run(PGconn* connection, const char* sql, const TParams& params = {}) {
  const std::vector<const char*> values = params.Values();
  const std::vector<int> lengths = params.Lengths();
  // Format 1 marks each parameter as binary; the final 1 in the call below asks for binary
  // results, which TRows relies on.
  const std::vector<int> formats(values.size(), 1);
  PGresult* result = PQexecParams(connection, sql, params.Count(), params.Types(), values.data(),
                                  lengths.data(), formats.data(), 1);
  // Owned before the status is checked, so the result is also cleared when the throw below leaves
  // the function. A null result reports a fatal error status and takes the same path.
  auto rows = std::make_unique<TRows>(result);
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw EStoreError("database statement failed: " + ErrorOf(connection));
  return rows;
}

// A transaction that rolls back unless committed.
class TTransaction {
 public:
  explicit TTransaction(PGconn* connection) : connection_(connection) { Run(connection, "BEGIN"); }
  // Sends ROLLBACK with PQexec rather than Run, because Run throws and this may execute while
  // another exception is unwinding. Its outcome is ignored: if the transaction stays open,
  // TLease::Give closes the connection instead of reusing it.
  ~TTransaction() {
    if (!committed_)
      PQclear(PQexec(connection_, "ROLLBACK"));
  }
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  void Commit() {
    Run(connection_, "COMMIT");
    // Set only after COMMIT went through; if Run throws, the destructor still sends ROLLBACK.
    committed_ = true;
  }

 private:
  PGconn* connection_;
  bool committed_ = false;
};

}  // namespace

// One connection taken from the store for one call; given back when the call ends, unless
// it broke.
class TPostgresShareStore::TLease {
 public:
  explicit TLease(TPostgresShareStore& store) : store_(store) {
    std::unique_lock lock(store.mutex_);
    // open_ counts idle, leased and still connecting connections together, so the pool stays
    // within limit_. An idle connection is preferred to opening another.
    store.returned_.wait(lock, [&] { return !store.idle_.empty() || store.open_ < store.limit_; });
    if (!store.idle_.empty()) {
      connection_ = std::move(store.idle_.back());
      store.idle_.pop_back();
      return;
    }
    // The place is claimed before the lock is released, so that other threads cannot exceed the
    // limit meanwhile. Connecting can be slow and runs unlocked, letting other calls take and
    // return connections.
    ++store.open_;
    lock.unlock();
    try {
      connection_ = store.Connect();
    } catch (...) {
      // The destructor does not run when a constructor throws, so the claimed place is given up
      // here. connection_ is still null, so Give lowers open_ and wakes a waiter.
      Give();
      throw;
    }
  }
  ~TLease() { Give(); }
  TLease(const TLease&) = delete;
  TLease& operator=(const TLease&) = delete;

  PGconn* get() const { return connection_.get(); }

 private:
  // Only a healthy connection outside any transaction goes back to the idle list; another one is
  // closed and its place freed, so a later lease can connect anew. Either way one waiter can
  // proceed, hence notify_one. The caller must not hold the mutex, which is taken here.
  void Give() {
    std::lock_guard lock(store_.mutex_);
    if (connection_ && PQstatus(connection_.get()) == CONNECTION_OK &&
        PQtransactionStatus(connection_.get()) == PQTRANS_IDLE) {
      store_.idle_.push_back(std::move(connection_));
    } else {
      connection_.reset();
      --store_.open_;
    }
    store_.returned_.notify_one();
  }

  TPostgresShareStore& store_;
  TConnection connection_;
};

void TPostgresShareStore::TConnectionCloser::operator()(pg_conn* connection) const {
  PQfinish(connection);
}

// At least one connection is allowed, since with a limit of 0 the first lease would wait forever.
// Upgrade runs at once, so an unreachable or too new database makes construction throw.
TPostgresShareStore::TPostgresShareStore(const std::string& uri, int connections)
    : uri_(uri), limit_(std::max(1, connections)) {
  Upgrade();
}

TPostgresShareStore::~TPostgresShareStore() = default;

TPostgresShareStore::TConnection TPostgresShareStore::Connect() const {
  // libpq returns an object even when connecting fails, and null only when memory runs out. Owning
  // it at once means the closer frees it on the throws below, after ErrorOf has copied the
  // message.
  TConnection connection(PQconnectdb(uri_.c_str()));
  if (!connection)
    throw EStoreError("cannot connect to the database: out of memory");
  if (PQstatus(connection.get()) != CONNECTION_OK)
    throw EStoreError("cannot connect to the database: " + ErrorOf(connection.get()));
  // Notices ("already exists, skipping") are no news for the operator.
  PQsetNoticeProcessor(
      connection.get(), [](void*, const char*) {}, nullptr);
  return connection;
}

// Creates the tables on first use and brings older ones up to date, one process at a time.
void TPostgresShareStore::Upgrade() {
  TLease lease(*this);
  PGconn* db = lease.get();
  TTransaction transaction(db);
  Run(db, "SELECT pg_advisory_xact_lock($1)", TParams().Int8(kSchemaLock));
  Run(db, "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
  const auto read = Run(db, "SELECT version FROM schema_version");
  const int64_t version = read->Count() > 0 ? read->Int(0, 0) : 0;
  if (version > kSchemaVersion) {
    throw EStoreError("the database was made by a newer server (schema version " +
                      std::to_string(version) + ")");
  }
  if (version < 1) {
    Run(db,
        "CREATE TABLE accounts (name bytea PRIMARY KEY, salt bytea NOT NULL,"
        " hash bytea NOT NULL, iterations integer NOT NULL, batch boolean NOT NULL)");
    Run(db,
        "CREATE TABLE posts (id bigint PRIMARY KEY, name bytea NOT NULL,"
        " fingerprint bytea NOT NULL UNIQUE, title bytea NOT NULL, body bytea NOT NULL,"
        " uploader bytea NOT NULL)");
    // The last id handed out; its row is the lock that orders the inserting transactions.
    Run(db, "CREATE TABLE post_counter (last_id bigint NOT NULL)");
    Run(db, "INSERT INTO post_counter (last_id) VALUES (0)");
  }
  if (version < 2) {
    Run(db,
        "CREATE TABLE login_failures (key bytea PRIMARY KEY, failures integer NOT NULL,"
        " last_failure bigint NOT NULL, next_slot bigint NOT NULL)");
  }
  if (version != kSchemaVersion) {
    Run(db, "DELETE FROM schema_version");
    Run(db, "INSERT INTO schema_version (version) VALUES ($1)", TParams().Int4(kSchemaVersion));
  }
  transaction.Commit();
}

// Inserts or overwrites in one statement, so two processes adding the same name cannot collide on
// the key. Returns true for a new account and false for an updated one.
bool TPostgresShareStore::PutAccount(const TStoredAccount& account) {
  TLease lease(*this);
  // xmax is 0 in a row that was inserted, not updated.
  const auto rows = Run(lease.get(),
                        "INSERT INTO accounts (name, salt, hash, iterations, batch)"
                        " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (name) DO UPDATE"
                        " SET salt = $2, hash = $3, iterations = $4, batch = $5"
                        " RETURNING (xmax = 0)",
                        TParams()
                            .Bytes(account.name)
                            .Bytes(account.salt)
                            .Bytes(account.hash)
                            .Int4(account.iterations)
                            .Bool(account.batch));
  return rows->Count() == 1 && rows->Bool(0, 0);
}

std::optional<TStoredAccount> TPostgresShareStore::FindAccount(const std::string& name) {
  TLease lease(*this);
  const auto rows =
      Run(lease.get(), "SELECT salt, hash, iterations, batch FROM accounts WHERE name = $1",
          TParams().Bytes(name));
  if (rows->Count() == 0)
    return std::nullopt;
  return TStoredAccount{name, rows->Bytes(0, 0), rows->Bytes(0, 1),
                        static_cast<int>(rows->Int(0, 2)), rows->Bool(0, 3)};
}

// Matching on the old hash makes this a compare and swap: if the password was changed since the
// account was read, no row matches and the newer hash stays. The batch flag is left alone.
void TPostgresShareStore::ReplaceHash(const TStoredAccount& account, const std::string& oldHash) {
  TLease lease(*this);
  Run(lease.get(),
      "UPDATE accounts SET salt = $2, hash = $3, iterations = $4 WHERE name = $1 AND hash = $5",
      TParams()
          .Bytes(account.name)
          .Bytes(account.salt)
          .Bytes(account.hash)
          .Int4(account.iterations)
          .Bytes(oldHash));
}

std::vector<std::pair<std::string, int64_t>> TPostgresShareStore::FingerprintsAfter(
    int64_t afterId) {
  TLease lease(*this);
  const auto rows = Run(lease.get(), "SELECT fingerprint, id FROM posts WHERE id > $1 ORDER BY id",
                        TParams().Int8(afterId));
  std::vector<std::pair<std::string, int64_t>> lines;
  for (int row = 0; row < rows->Count(); ++row)
    lines.emplace_back(rows->Bytes(row, 0), rows->Int(row, 1));
  return lines;
}

std::vector<int64_t> TPostgresShareStore::PostIdsAfter(int64_t afterId) {
  TLease lease(*this);
  const auto rows =
      Run(lease.get(), "SELECT id FROM posts WHERE id > $1 ORDER BY id", TParams().Int8(afterId));
  std::vector<int64_t> ids;
  for (int row = 0; row < rows->Count(); ++row)
    ids.push_back(rows->Int(row, 0));
  return ids;
}

std::optional<TStoredPost> TPostgresShareStore::Post(int64_t id) {
  TLease lease(*this);
  const auto rows =
      Run(lease.get(), "SELECT name, fingerprint, title, body, uploader FROM posts WHERE id = $1",
          TParams().Int8(id));
  if (rows->Count() == 0)
    return std::nullopt;
  return TStoredPost{id,
                     rows->Bytes(0, 0),
                     rows->Bytes(0, 1),
                     rows->Bytes(0, 2),
                     rows->Bytes(0, 3),
                     rows->Bytes(0, 4)};
}

std::optional<int64_t> TPostgresShareStore::FindFingerprint(const std::string& fingerprint) {
  TLease lease(*this);
  const auto rows =
      Run(lease.get(), "SELECT id FROM posts WHERE fingerprint = $1", TParams().Bytes(fingerprint));
  if (rows->Count() == 0)
    return std::nullopt;
  return rows->Int(0, 0);
}

// Takes the next id and inserts the post in one transaction. Because the counter row is locked
// until the end, ids become visible in ascending order, and a reader that asks for posts after its
// last seen id does not miss a lower one committed later. Returns nothing for a known fingerprint.
std::optional<int64_t> TPostgresShareStore::AddPost(const TStoredPost& post) {
  TLease lease(*this);
  PGconn* db = lease.get();
  TTransaction transaction(db);
  // Waits for every other inserting transaction to end: the counter row stays locked until
  // this one commits or rolls back.
  const auto counter = Run(db, "UPDATE post_counter SET last_id = last_id + 1 RETURNING last_id");
  if (counter->Count() != 1)
    throw EStoreError("the post counter row is missing");
  const int64_t id = counter->Int(0, 0);
  const auto stored = Run(db,
                          "INSERT INTO posts (id, name, fingerprint, title, body, uploader)"
                          " VALUES ($1, $2, $3, $4, $5, $6)"
                          " ON CONFLICT (fingerprint) DO NOTHING RETURNING id",
                          TParams()
                              .Int8(id)
                              .Bytes(post.name)
                              .Bytes(post.fingerprint)
                              .Bytes(post.title)
                              .Bytes(post.text)
                              .Bytes(post.uploader));
  // With last_id at 7, this attempt took 8; the rollback restores 7, and the next new post gets 8.
  if (stored->Count() == 0)
    return std::nullopt;  // a known fingerprint: the transaction rolls back, the id is not used
  transaction.Commit();
  return id;
}

// The counter row commits with the post it counted; a rolled-back insert leaves it as it was.
int64_t TPostgresShareStore::PostsVersion() {
  TLease lease(*this);
  const auto rows = Run(lease.get(), "SELECT last_id FROM post_counter");
  return rows->Count() == 1 ? rows->Int(0, 0) : 0;
}

std::vector<TLoginCount> TPostgresShareStore::LoginCounts(const std::vector<std::string>& keys) {
  TLease lease(*this);
  std::vector<TLoginCount> counts;
  for (const std::string& key : keys) {
    const auto rows = Run(lease.get(),
                          "SELECT failures, last_failure, next_slot FROM login_failures"
                          " WHERE key = $1",
                          TParams().Bytes(key));
    counts.push_back(rows->Count() == 1 ? TLoginCount{static_cast<int>(rows->Int(0, 0)),
                                                      rows->Int(0, 1), rows->Int(0, 2)}
                                        : TLoginCount{});
  }
  return counts;
}

// Each key's row is made when missing and locked, in the order of the keys sorted, so that
// two transactions never wait for each other's rows in a circle.
void TPostgresShareStore::ChangeLoginCounts(
    const std::vector<std::string>& keys,
    const std::function<void(std::vector<TLoginCount>&)>& change) {
  TLease lease(*this);
  PGconn* db = lease.get();
  TTransaction transaction(db);
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<TLoginCount> counts(keys.size());
  for (const size_t i : order) {
    Run(db,
        "INSERT INTO login_failures (key, failures, last_failure, next_slot)"
        " VALUES ($1, 0, 0, 0) ON CONFLICT (key) DO NOTHING",
        TParams().Bytes(keys[i]));
    const auto rows = Run(db,
                          "SELECT failures, last_failure, next_slot FROM login_failures"
                          " WHERE key = $1 FOR UPDATE",
                          TParams().Bytes(keys[i]));
    if (rows->Count() == 1)
      counts[i] = {static_cast<int>(rows->Int(0, 0)), rows->Int(0, 1), rows->Int(0, 2)};
  }
  change(counts);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (counts[i].failures == 0) {
      Run(db, "DELETE FROM login_failures WHERE key = $1", TParams().Bytes(keys[i]));
    } else {
      Run(db,
          "UPDATE login_failures SET failures = $2, last_failure = $3, next_slot = $4"
          " WHERE key = $1",
          TParams()
              .Bytes(keys[i])
              .Int4(counts[i].failures)
              .Int8(counts[i].lastFailure)
              .Int8(counts[i].nextSlot));
    }
  }
  transaction.Commit();
}

void TPostgresShareStore::ForgetLoginCounts(int64_t before) {
  TLease lease(*this);
  Run(lease.get(), "DELETE FROM login_failures WHERE last_failure < $1", TParams().Int8(before));
}

}  // namespace brindle::server
