// What a knowledge base keeps of the posts and groups it moved to the trash, so that it can list
// them and bring them back: the records file ".brindle-deleted" of the knowledge base folder
// (its format is in docs/FORMATS.md). Written only under the write lock, whole, through a
// rename; other installations do not know it and ignore it.
//
// A record names its trash entries with what their info says (original path and deletion
// date): an entry counts as the record's only while the trash holds one of that name with that
// info, so a later entry of the same name (another program's, another knowledge base's) is
// never taken for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/group_catalogue.h"
#include "util/trash.h"

namespace brindle {

class TFrontEnd;
class TWriteLock;

struct TDeletedRecord {
  enum class TKind { Post, Group };
  TKind Kind = TKind::Post;
  int64_t Time = 0;     // when it was deleted, seconds since 1970 (UTC)
  std::string Folder;   // the group's folder, absolute, ending in "/"
  std::string Name;     // Post: the post name
  std::string Title;    // Post: the title it was listed with
  TUserCategory Group;  // the group as the groups file held it (Post: its name only)
  // In the trash: a post's file, a folder group's folder, a parked group's library pair. A
  // post deleted without a file (an "empty post") has none.
  std::vector<TTrashEntry> Entries;
  bool operator==(const TDeletedRecord&) const = default;
};

// Whether `a` and `b` are one deletion (same kind, time and entries; for entry-less posts,
// the same folder and name).
bool SameDeletion(const TDeletedRecord& a, const TDeletedRecord& b);

// Whether the trash holds every entry of `record` as it recorded them. False for a record
// without entries.
bool InTrash(TFrontEnd& frontEnd, const TDeletedRecord& record);

// The records file of the knowledge base folder (ProgramFolder), as the files hold it now.
class TDeletedRecords {
 public:
  // The records file ".brindle-deleted" of the knowledge base folder.
  static std::string FilePath();

  // Every record, oldest first. A missing file holds none; lines of another form (another
  // version's) are skipped here and kept by the writes below.
  static std::vector<TDeletedRecord> Read();
  // Appends `record`. Throws EFileError naming the records file.
  static void Add(const TWriteLock& lock, const TDeletedRecord& record);
  // Replaces the record of `before`'s deletion with `after` in one write (appends `after`
  // when there is none). Throws EFileError.
  static void Replace(const TWriteLock& lock, const TDeletedRecord& before,
                      const TDeletedRecord& after);
  // Removes the records for which `drop` is true; the file is written only when one went.
  // Throws EFileError.
  static void RemoveIf(const TWriteLock& lock,
                       const std::function<bool(const TDeletedRecord&)>& drop);
};

}  // namespace brindle
