// The sharing server's storage: accounts and the shared pool of posts, behind one interface
// with two engines. SQLite keeps a pool in one file for one server process; PostgreSQL keeps
// it on a database server that several server processes share.
//
// Both engines bind every value and store texts as bytes, exactly as received, and create or
// upgrade their tables themselves (a schema version row). Ids are handed out in the order
// the posts are committed, so a client that has read every post up to id N and later asks
// for the posts after N misses none, whichever process stored them. A store may be used from
// several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle::server {

// A database that cannot be opened, created or written; the message names the cause.
class EStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The version of the tables this server makes; an older database is upgraded when opened,
// a newer one is refused.
inline constexpr int kSchemaVersion = 2;

// An account as stored: the salted hash of its password digest and the hash's work factor.
struct TStoredAccount {
  std::string name;
  std::string salt;
  std::string hash;
  int iterations = 0;
  bool batch = false;  // may upload in batches
};

struct TStoredPost {
  int64_t id = 0;
  std::string name;  // the post's name at the uploader ("tip_0012")
  std::string fingerprint;
  std::string title;
  std::string text;
  std::string uploader;
};

// The failed logins counted under one key (an address, an account, or an account from an
// address), kept where every server process sees them. Times are milliseconds of the wall
// clock (Unix time).
struct TLoginCount {
  int failures = 0;
  int64_t lastFailure = 0;
  int64_t nextSlot = 0;  // the earliest time the next attempt may be checked
};

// Where failed logins are counted.
class TLoginCountStore {
 public:
  virtual ~TLoginCountStore() = default;
  // The counts of `keys`, in order; a key without one gives a zero count.
  virtual std::vector<TLoginCount> LoginCounts(const std::vector<std::string>& keys) = 0;
  // Reads the counts of `keys`, lets `change` change them and stores the result (a zero
  // count is removed), in one transaction that no other process's change of these keys
  // interleaves with.
  virtual void ChangeLoginCounts(const std::vector<std::string>& keys,
                                 const std::function<void(std::vector<TLoginCount>&)>& change) = 0;
  // Removes the counts whose last failure is older than `before`.
  virtual void ForgetLoginCounts(int64_t before) = 0;
};

class TShareStore : public TLoginCountStore {
 public:
  // Adds the account, or replaces the hash and right of an existing one. Returns false when
  // the account existed before.
  virtual bool PutAccount(const TStoredAccount& account) = 0;
  virtual std::optional<TStoredAccount> FindAccount(const std::string& name) = 0;
  // Replaces the hash of `account.name` when it still is `oldHash` (a password changed
  // meanwhile stays changed).
  virtual void ReplaceHash(const TStoredAccount& account, const std::string& oldHash) = 0;

  // (fingerprint, id) of every post with an id greater than `afterId`, by id.
  virtual std::vector<std::pair<std::string, int64_t>> FingerprintsAfter(int64_t afterId) = 0;
  // Ids of the posts with an id greater than `afterId`, ascending.
  virtual std::vector<int64_t> PostIdsAfter(int64_t afterId) = 0;
  virtual std::optional<TStoredPost> Post(int64_t id) = 0;
  // A number that changes whenever a post is committed, by any process (the greatest id).
  virtual int64_t PostsVersion() = 0;
  // The id of the post with this fingerprint.
  virtual std::optional<int64_t> FindFingerprint(const std::string& fingerprint) = 0;
  // Stores a new post and returns its id, one greater than every id committed before;
  // nothing when the pool holds a post with its fingerprint already.
  virtual std::optional<int64_t> AddPost(const TStoredPost& post) = 0;
};

// Whether `where` names a PostgreSQL database ("postgresql://..." or "postgres://...").
bool IsPostgresAddress(std::string_view where);

// The store at `where`: a PostgreSQL connection URI, or else the path of an SQLite file
// (created when missing). `connections` bounds the database connections a PostgreSQL store
// keeps open. Throws EStoreError.
std::unique_ptr<TShareStore> OpenShareStore(const std::string& where, int connections);

}  // namespace brindle::server
