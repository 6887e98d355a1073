/*
 * Gives out the write lock of a knowledge base folder as an object that holds it for as long as it
 * lives. The owner's flag refuses a second hold through the same owner, and the folder lock keeps
 * other programs out; both refusals reach the caller as EKnowledgeBaseBusy with a translated text.
 */
#include "catalogue/write_lock.h"

#include "util/frontend.h"

namespace brindle {
namespace {

// Why the lock could not be had, naming its holder when the system tells it.
std::string BusyText(const std::string& folder, const std::optional<TLockHolder>& holder,
                     const TFrontEnd& frontEnd) {
  if (!holder) {
    return frontEnd.TrFormat(
        "Another program is changing the knowledge base %s; try again when it has finished.",
        {folder});
  }
  const std::string pid = std::to_string(holder->Pid);
  const std::string user = UserName(holder->Uid);
  if (holder->Purpose == kParkingPurpose) {
    return frontEnd.TrFormat(
        "Another program (process %s of user %s) is parking a group of the "
        "knowledge base %s; try again when it has finished.",
        {pid, user, folder});
  }
  return frontEnd.TrFormat(
      "Another program (process %s of user %s) is changing the knowledge "
      "base %s; try again when it has finished.",
      {pid, user, folder});
}

}  // namespace

TWriteLock TWriteLocks::Acquire(const std::string& folder, const TFrontEnd& frontEnd,
                                std::chrono::milliseconds patience, std::string_view purpose) {
  // This refusal comes at once, without using the patience.
  if (held_) {
    throw EKnowledgeBaseBusy(frontEnd.Tr(
        "Another operation is changing the knowledge base; try again when it has finished."));
  }
  try {
    // The folder lock is taken first, so a busy folder leaves the flag unset.
    return TWriteLock(*this, TFolderLock(folder, patience, purpose));
  } catch (const EFolderBusy& busy) {
    throw EKnowledgeBaseBusy(BusyText(folder, busy.Holder(), frontEnd));
  }
}

TWriteLock::TWriteLock(TWriteLocks& owner, TFolderLock lock)
    : owner_(&owner), lock_(std::move(lock)) {
  owner_->held_ = true;
}

TWriteLock::TWriteLock(TWriteLock&& other) noexcept
    : owner_(other.owner_), lock_(std::move(other.lock_)) {
  // The moved-from object must not clear the flag while the new one still holds the lock.
  other.owner_ = nullptr;
}

TWriteLock::~TWriteLock() {
  // The owner must outlive its locks, as it is written to here.
  if (owner_ != nullptr)
    owner_->held_ = false;
}

}  // namespace brindle
