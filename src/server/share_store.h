// The sharing server's storage: accounts and the shared pool of posts, in one SQLite file.
//
// Every statement binds its values; texts are stored as bytes (BLOBs), exactly as received.
// One TShareStore may be used from several threads: calls are serialised.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace brindle::server {

// A database that cannot be opened, created or written; the message names the cause.
class EStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TAccount {
  std::string name;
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

class TShareStore {
 public:
  // Opens (creating when missing) the database file and its tables. Throws EStoreError.
  explicit TShareStore(const std::string& path);
  ~TShareStore();
  TShareStore(const TShareStore&) = delete;
  TShareStore& operator=(const TShareStore&) = delete;

  // Adds the account, or replaces the password and right of an existing one. `digest` is
  // the password digest the clients send (32 lower-case hex digits); only a salted hash
  // of it is stored. Returns false when the account existed before.
  bool AddUser(const std::string& name, const std::string& digest, bool batch);

  // The account when `digest` is its password digest.
  std::optional<TAccount> Login(const std::string& name, const std::string& digest);

  // (fingerprint, id) of every post with an id greater than `afterId`, by id.
  std::vector<std::pair<std::string, int64_t>> FingerprintsAfter(int64_t afterId);
  // Ids of the posts with an id greater than `afterId`, ascending.
  std::vector<int64_t> PostIdsAfter(int64_t afterId);
  std::optional<TStoredPost> Post(int64_t id);
  // The id of the post with this fingerprint.
  std::optional<int64_t> FindFingerprint(const std::string& fingerprint);
  // Stores a new post and returns its id, one greater than every id handed out before;
  // nothing when the pool holds a post with its fingerprint already.
  std::optional<int64_t> AddPost(const TStoredPost& post);

 private:
  void Execute(const char* sql);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace brindle::server
