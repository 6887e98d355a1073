/*
 * Lists the recorded deletions whose entries are still in the trash, brings them back or erases
 * them for good, and undoes the latest one. A deletion can stand both in the records file and in
 * the knowledge base's DeletesToUndo, so a post restored or a record fully erased here is also
 * taken off the undo list. Undo is a restore of one record. Trash and records change under the
 * write lock; the closing status line comes after it is released.
 */
#include "catalogue/deleted_posts.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "catalogue/group_commands.h"
#include "catalogue/knowledge_base.h"

namespace brindle {
namespace {

// Whether `folder` is the folder of a folder group of the catalogue.
bool FolderGroupExists(const TGroupCatalogue& catalogue, const std::string& folder) {
  const std::vector<std::string> folders = catalogue.FolderGroupFolders();
  return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

// What the user reads of a deleted post: its title, else its name.
std::string Shown(const TDeletedRecord& record) {
  return record.Title.empty() ? record.Name : record.Title;
}

// Drops every undo entry of the same deletion, so that a later undo does not try to restore what
// is already back or erased.
void ForgetUndo(TKnowledgeBase& kb, const TDeletedRecord& record) {
  std::erase_if(kb.DeletesToUndo,
                [&record](const TDeletedRecord& undo) { return SameDeletion(undo, record); });
}

}  // namespace

std::vector<TDeletedItem> DeletedItems(TKnowledgeBase& kb) {
  std::vector<TDeletedItem> items;
  for (TDeletedRecord& record : TDeletedRecords::Read()) {
    if (!InTrash(kb.FrontEnd(), record))
      continue;
    TDeletedItem item{std::move(record), 0};
    // Reads item.Record, as `record` was moved from above.
    for (const TTrashEntry& entry : item.Record.Entries)
      item.Size += kb.FrontEnd().TrashEntrySize(entry.Name);
    items.push_back(std::move(item));
  }
  // The file holds them oldest first: reversed, and ordered by time, the newest come first.
  std::reverse(items.begin(), items.end());
  // Stable, so deletions of the same second keep the reversed order: A and B at time 10, then C at
  // 5, are read as A, B, C, reversed to C, B, A and sorted to B, A, C.
  std::stable_sort(items.begin(), items.end(), [](const TDeletedItem& a, const TDeletedItem& b) {
    return a.Record.Time > b.Record.Time;
  });
  return items;
}

std::string LocalTimeText(int64_t time) {
  const auto seconds = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// A record that cannot be restored is skipped and the rest go on; the result counts those that
// came back.
int RestoreDeleted(TKnowledgeBase& kb, const std::vector<TDeletedRecord>& records) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  int restored = 0;
  // The group count right after the latest group was added, used below as that group's number; 0
  // means no group came back.
  int groupAdded = 0;
  {
    const TWriteLock lock = kb.LockForWriting();
    for (const TDeletedRecord& record : records) {
      if (record.Kind == TDeletedRecord::TKind::Group) {
        if (AddGroupBack(kb, lock, record)) {
          ++restored;
          groupAdded = kb.Catalogue.GroupCount();
        }
        continue;
      }
      // Asked afresh for each post, since an earlier record of the same call may have brought its
      // group back.
      if (!FolderGroupExists(kb.Catalogue, record.Folder)) {
        frontEnd.ShowError(frontEnd.TrFormat(
            "The group of the post \"%s\" is gone; the post stays in the trash.", {Shown(record)}));
        continue;
      }
      const std::optional<std::string> name = kb.Posts().RestorePost(lock, record);
      if (!name) {
        frontEnd.ShowError(frontEnd.TrFormat(
            "The post \"%s\" could not be brought back from the trash.", {Shown(record)}));
        continue;
      }
      ForgetUndo(kb, record);
      ++restored;
      if (*name != record.Name) {
        frontEnd.ShowInfo(
            frontEnd.TrFormat("The name %s is taken now: the post \"%s\" is back as %s.",
                              {record.Name, Shown(record), *name}));
      }
    }
  }
  // Done once, after the lock's scope has ended, however many groups came back; the last one added
  // becomes the current group.
  if (groupAdded > 0) {
    kb.Catalogue.FindSharingGroup();
    kb.GroupsChanged();
    kb.SelectGroupByNumber(groupAdded);
  }
  frontEnd.SetStatus(
      frontEnd.TrFormat("Brought back from the trash: %d.", {std::to_string(restored)}));
  return restored;
}

int EraseDeleted(TKnowledgeBase& kb, const std::vector<TDeletedRecord>& records) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  // The question comes before the lock is taken, so other writers are not kept waiting for the
  // user's answer. An empty list asks nothing.
  if (records.empty() ||
      !frontEnd.AskYesNo(frontEnd.TrFormat("Remove %d deleted posts from the trash for good?",
                                           {std::to_string(records.size())}),
                         frontEnd.Tr("Confirmation"))) {
    return 0;
  }
  int erased = 0;
  {
    const TWriteLock lock = kb.LockForWriting();
    std::vector<TDeletedRecord> gone;
    for (const TDeletedRecord& record : records) {
      // Only what the trash holds as recorded: never another program's entry of that name.
      if (!InTrash(frontEnd, record))
        continue;
      bool all = true;
      for (const TTrashEntry& entry : record.Entries)
        all = frontEnd.EraseFromTrash(entry.Name) && all;
      if (all) {
        ++erased;
        ForgetUndo(kb, record);
      }
      gone.push_back(record);
    }
    TDeletedRecords::RemoveIf(lock, [&gone](const TDeletedRecord& record) {
      return std::any_of(gone.begin(), gone.end(),
                         [&record](const TDeletedRecord& g) { return SameDeletion(g, record); });
    });
  }
  frontEnd.SetStatus(
      frontEnd.TrFormat("Removed from the trash for good: %d.", {std::to_string(erased)}));
  return erased;
}

bool CanUndoDelete(const TKnowledgeBase& kb) {
  return !kb.DeletesToUndo.empty();
}

bool UndoDelete(TKnowledgeBase& kb) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  if (kb.DeletesToUndo.empty()) {
    frontEnd.SetStatus(frontEnd.Tr("Nothing to undo."));
    return false;
  }
  // A copy: pop_back below destroys the list's own element, while the message after it still needs
  // the title.
  const TDeletedRecord last = kb.DeletesToUndo.back();
  // A deletion recorded without trash entries has nothing to look for there and goes straight to
  // the restore.
  if (!last.Entries.empty() && !InTrash(frontEnd, last)) {
    // Emptied from the trash, or put back by another program, since.
    kb.DeletesToUndo.pop_back();
    frontEnd.SetStatus(
        frontEnd.TrFormat("The post \"%s\" is no longer in the trash.", {Shown(last)}));
    return false;
  }
  // The undo entry is not popped here: RestoreDeleted drops a post's entry once the post is back,
  // so after a failed restore it stays and can be tried again.
  return RestoreDeleted(kb, {last}) == 1;
}

}  // namespace brindle
