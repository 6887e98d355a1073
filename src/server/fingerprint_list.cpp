/*
 * Serves each reply from an immutable shared snapshot, which Current() replaces under the lock and
 * ReplyAfter() reads without it.
 */
#include "server/fingerprint_list.h"

#include <algorithm>

#include "fingerprint/fingerprint.h"
#include "sharing/share_protocol.h"

namespace brindle::server {

std::shared_ptr<const TFingerprintList::TCopy> TFingerprintList::Current() {
  const int64_t version = store_.PostsVersion();
  std::lock_guard lock(mutex_);
  if (copy_->lastId >= version)
    return copy_;
  // Replies may still be reading the old copy outside the lock, so a new one grows beside it.
  auto grown = std::make_shared<TCopy>(*copy_);
  for (const auto& [fingerprint, id] : store_.FingerprintsAfter(copy_->lastId)) {
    // Skipped posts count too, or lastId could stay behind the version and each request would
    // query again.
    grown->lastId = std::max(grown->lastId, id);
    // A value stored before uploads were checked never reaches the clients' lists.
    if (!IsPostFingerprint(fingerprint))
      continue;
    grown->starts.emplace_back(id, grown->lines.size());
    grown->lines += fingerprint + " " + std::to_string(id) + "\r\n";
  }
  copy_ = std::move(grown);
  return copy_;
}

std::string TFingerprintList::ReplyAfter(int64_t afterId) {
  const std::shared_ptr<const TCopy> copy = Current();
  // With ids 3, 5 and 9, afterId 5 starts at the line of 9; afterId 9 leaves no lines.
  const auto first = std::upper_bound(
      copy->starts.begin(), copy->starts.end(), afterId,
      [](int64_t id, const std::pair<int64_t, size_t>& line) { return id < line.first; });
  const size_t from = first == copy->starts.end() ? copy->lines.size() : first->second;
  std::string reply;
  reply.reserve(8 + copy->lines.size() - from + kEndMark.size());
  reply += "MD5LIST=";
  reply.append(copy->lines, from);
  reply += kEndMark;
  return reply;
}

}  // namespace brindle::server
