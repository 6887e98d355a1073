/*
 * Allows one writer at a time on a knowledge base folder by pairing an in-process flag with a
 * folder lock against other processes; both are given up when the TWriteLock is destroyed.
 */
#include "catalogue/write_lock.h"

#include "util/frontend.h"

namespace brindle {

TWriteLock TWriteLocks::Acquire(const std::string& folder, const TFrontEnd& frontEnd,
                                std::chrono::milliseconds patience) {
  if (held_) {
    throw EKnowledgeBaseBusy(frontEnd.Tr(
        "Another operation is changing the knowledge base; try again when it has finished."));
  }
  try {
    return TWriteLock(*this, TFolderLock(folder, patience));
  } catch (const EFolderBusy&) {
    throw EKnowledgeBaseBusy(
        frontEnd.TrFormat("Another program is changing the knowledge base %s (parking a group "
                          "takes a while); try again when it has finished.",
                          {folder}));
  }
}

TWriteLock::TWriteLock(TWriteLocks& owner, TFolderLock lock)
    : owner_(&owner), lock_(std::move(lock)) {
  // Reached only once the folder lock is taken, so a failed Acquire leaves the flag clear.
  owner_->held_ = true;
}

TWriteLock::TWriteLock(TWriteLock&& other) noexcept
    : owner_(other.owner_), lock_(std::move(other.lock_)) {
  // The moved-from object must not clear held_ while the new one still holds the lock.
  other.owner_ = nullptr;
}

TWriteLock::~TWriteLock() {
  if (owner_ != nullptr)
    owner_->held_ = false;
}

}  // namespace brindle
