// The PostgreSQL engine of the sharing server's storage: one pool on a database server,
// shared by any number of server processes.
//
// Ids commit in order: the inserting transaction takes the next id from a counter row and
// holds that row until it commits, so no later id can become visible before an earlier one.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/share_store.h"

struct pg_conn;

namespace brindle::server {

class TPostgresShareStore : public TShareStore {
 public:
  // Connects to `uri` (a libpq connection URI), and creates or upgrades the tables. At most
  // `connections` connections are kept; callers beyond them wait for one. Throws EStoreError.
  TPostgresShareStore(const std::string& uri, int connections);
  ~TPostgresShareStore() override;
  TPostgresShareStore(const TPostgresShareStore&) = delete;
  TPostgresShareStore& operator=(const TPostgresShareStore&) = delete;

  bool PutAccount(const TStoredAccount& account) override;
  std::optional<TStoredAccount> FindAccount(const std::string& name) override;
  void ReplaceHash(const TStoredAccount& account, const std::string& oldHash) override;
  std::vector<std::pair<std::string, int64_t>> FingerprintsAfter(int64_t afterId) override;
  std::vector<int64_t> PostIdsAfter(int64_t afterId) override;
  std::optional<TStoredPost> Post(int64_t id) override;
  std::optional<int64_t> FindFingerprint(const std::string& fingerprint) override;
  int64_t PostsVersion() override;
  std::vector<TLoginCount> LoginCounts(const std::vector<std::string>& keys) override;
  void ChangeLoginCounts(const std::vector<std::string>& keys,
                         const std::function<void(std::vector<TLoginCount>&)>& change) override;
  void ForgetLoginCounts(int64_t before) override;
  std::optional<int64_t> AddPost(const TStoredPost& post) override;

 private:
  class TLease;
  struct TConnectionCloser {
    void operator()(pg_conn* connection) const;
  };
  using TConnection = std::unique_ptr<pg_conn, TConnectionCloser>;

  TConnection Connect() const;
  void Upgrade();

  const std::string uri_;
  const int limit_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<TConnection> idle_;
  int open_ = 0;  // connections handed out or idle
};

}  // namespace brindle::server
