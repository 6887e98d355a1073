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
  class TStatement;
  // A connection and the statements it keeps prepared.
  struct TConnection {
    sqlite3* db = nullptr;
    std::map<const char*, std::unique_ptr<TStatement>> prepared;
    // The statement of `sql` (a literal), prepared once and reset for another run.
    TStatement& Prepared(const char* sql);
    ~TConnection();
  };
  // A read-only connection for the reads every request makes, so that several run at once.
  struct TReader {
    std::mutex mutex;
    TConnection connection;
  };
  static constexpr int kReaders = 4;

  // The counts of `keys` read on `connection`, whose user holds its lock.
  static std::vector<TLoginCount> ReadCounts(TConnection& connection,
                                             const std::vector<std::string>& keys);
  // A reader no other call uses, locked by `lock`; the first one's turn when all are busy.
  TConnection& Reader(std::unique_lock<std::mutex>& lock);

  // The connection that writes, used by one call at a time.
  std::mutex mutex_;
  TConnection main_;
  sqlite3*& db_ = main_.db;
  std::vector<std::unique_ptr<TReader>> readers_;
};

}  // namespace brindle::server
