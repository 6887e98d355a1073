// The deleted posts of a knowledge base: listing those that lie in the trash, bringing them
// back (Undo Delete, the Deleted Posts window, brindle-cli restore) and emptying them from the
// trash. What the deletes recorded is in deleted_records.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/deleted_records.h"

namespace brindle {

class TKnowledgeBase;

// A deletion whose entries lie in the trash, as the lists show it.
struct TDeletedItem {
  TDeletedRecord Record;
  int64_t Size = 0;  // the bytes of its entries in the trash
};

// The deletions of this knowledge base whose entries the trash holds as recorded, newest
// first. A trash entry this knowledge base did not record is never among them.
std::vector<TDeletedItem> DeletedItems(TKnowledgeBase& kb);

// `time` (seconds since 1970) in local time, "YYYY-MM-DD hh:mm".
std::string LocalTimeText(int64_t time);

// Puts deleted posts back into their groups, under the write lock, each under its name or the
// next free one (the user is told which), and adds deleted groups back (AddGroupBack; the last
// one added becomes current); the status line says how many came back. A post whose group is
// gone, or whose trash entry cannot be moved back, stays deleted and the user is told.
// Returns the number brought back.
int RestoreDeleted(TKnowledgeBase& kb, const std::vector<TDeletedRecord>& records);

// Asks, then removes the deletions' entries from the trash for good and forgets them. Returns
// the number removed (0 when the user declined).
int EraseDeleted(TKnowledgeBase& kb, const std::vector<TDeletedRecord>& records);

// Whether a delete of this run can be undone.
bool CanUndoDelete(const TKnowledgeBase& kb);
// Undo Delete: the last delete of this run not undone yet is brought back (RestoreDeleted).
// False when there is none or it could not be brought back (it stays for another try only
// while its entry is in the trash).
bool UndoDelete(TKnowledgeBase& kb);

}  // namespace brindle
