// The fingerprint list replies of one server process, from a copy of the pool's list kept in
// memory: every request asks the store only for its version (the greatest id committed, by
// any process), and the copy takes in the posts committed since it was made before it
// answers. Ids are committed in order and posts never leave the pool, so the posts after the
// copy's last id are all that it misses. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/share_store.h"

namespace brindle::server {

class TFingerprintList {
 public:
  explicit TFingerprintList(TShareStore& store) : store_(store) {}

  // "MD5LIST=", a line "fingerprint id" CR LF for every post with an id greater than
  // `afterId` whose fingerprint has the form clients make, by id, and the end mark. Throws
  // EStoreError.
  std::string ReplyAfter(int64_t afterId);

 private:
  struct TCopy {
    int64_t lastId = 0;
    std::string lines;
    std::vector<std::pair<int64_t, size_t>> starts;  // id and offset of each line
  };
  // The copy up to date with the store's version.
  std::shared_ptr<const TCopy> Current();

  TShareStore& store_;
  std::mutex mutex_;
  std::shared_ptr<const TCopy> copy_ = std::make_shared<TCopy>();
};

}  // namespace brindle::server
