// The SQLite engine of the sharing server's storage: the whole pool in one file, the
// embedded default for a person or a small group.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "server/share_store.h"

struct sqlite3;

namespace brindle::server {

class TSqliteShareStore : public TShareStore {
 public:
  // Opens (creating when missing) the database file and brings its tables to the current
  // schema. Throws EStoreError.
  explicit TSqliteShareStore(const std::string& path);
  ~TSqliteShareStore() override;
  TSqliteShareStore(const TSqliteShareStore&) = delete;
  TSqliteShareStore& operator=(const TSqliteShareStore&) = delete;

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
  void Execute(const std::string& sql);
  void SetWriteAheadLog();
  void Upgrade();
  // The counts of `keys`; the caller holds mutex_.
  std::vector<TLoginCount> ReadCounts(const std::vector<std::string>& keys);

  class TStatement;
  // The statement of `sql` (a literal), prepared once and reset for another run.
  TStatement& Prepared(const char* sql);

  // One connection, used by one call at a time.
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::map<const char*, std::unique_ptr<TStatement>> prepared_;
};

}  // namespace brindle::server
