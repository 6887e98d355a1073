// The journal of a change of posts that must be whole even when its process is killed.
//
// A post's text and its entry in Index.txt are two files: a change of both is written here
// (and synced) before its first step and removed after its last. The next writer that finds a
// journal knows which change was cut short and completes it or takes it back
// (TPostStore::Recover), deciding by what the post files and the list hold now. One journal
// per knowledge base folder, written only under its write lock; other installations do not
// know it and ignore it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/file_stamp.h"

namespace brindle {

// One post of a journalled change.
struct TPostChange {
  enum class TKind { Add, Edit, Delete };
  TKind Kind = TKind::Add;
  std::string Name;
  // Add, Edit: the entry the post is listed with afterwards.
  std::string Entry;
  // Edit, Delete: the post file before the change. The change has reached the file when the
  // file is no longer this one.
  TFileStamp FileBefore;
  bool operator==(const TPostChange&) const = default;
};

// The posts of one folder group that one step changes.
struct TJournalledChange {
  std::string Folder;     // ending in "/"
  std::string IndexFile;  // the folder's Index.txt
  // Entries appended to IndexFile in place (a batch of new posts): the file before the first
  // append. A line cut short by a kill lies beyond its size.
  std::optional<TFileStamp> AppendedTo;
  std::vector<TPostChange> Posts;
  bool operator==(const TJournalledChange&) const = default;
};

class TChangeJournal {
 public:
  // The journal file.
  explicit TChangeJournal(std::string path) : path_(std::move(path)) {}

  // Makes `change` the journal, synced to disk before it returns. Throws EFileError.
  void Begin(const TJournalledChange& change) const;
  // The change a writer began and did not end; nullopt when there is none. A file that is
  // not a journal of this form (another program's) holds none.
  std::optional<TJournalledChange> Pending() const;
  // The change is whole: the journal goes.
  void End() const;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace brindle
