/*
 * Keeps the post files of a group folder and the folder's topic list in step. A change that
 * touches both is written to one journal first, then made to the file, then to the list, and the
 * journal is ended last. Recover, under the write lock, takes a journal left over and hands it to
 * Settle, which looks at the post files to tell how far the change got and brings the list in line
 * with them. The group open in the program is changed through its list in memory, another folder's
 * list by reading and rewriting its index file. TNewPosts is the batch form, appending one line
 * per post to the index instead of rewriting it for each.
 */
#include "catalogue/post_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>

#include "catalogue/topic_entry.h"
#include "library/biglib.h"
#include "util/atomic_file.h"
#include "util/file_stamp.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/inifile.h"
#include "util/post_files.h"

namespace brindle {
namespace {

constexpr const char* kJournalFileName = ".brindle-journal";
constexpr const char* kIndexFileName = "Index.txt";

// `text` cut to its first `maxBytes` bytes when maxBytes > 0.
std::string FirstBytes(std::string text, size_t maxBytes) {
  if (maxBytes > 0 && text.size() > maxBytes)
    text.resize(maxBytes);
  return text;
}

// A batch appends whole lines, each ending in a line break, to a list that ended in one: a
// kill can leave only its last line cut short. That line goes (its post is listed again
// whole, or not at all); whatever lies before the point the appends began at, `appendedFrom`,
// is never touched. The test is the file's bytes, not its identity: a list written whole
// since (a settling that was killed before it ended) ends in a line break and stays as it is.
void CutUnfinishedLine(const std::string& indexFile, int64_t appendedFrom) {
  // Example: the list had 100 bytes when the appends began, one line of 30 bytes went in whole and
  // 12 bytes of the next. The last line break is at offset 129, so `keep` is 130 and the 12 bytes
  // go. A cut that would fall below 100 is not made.
  const std::string bytes = ReadFileStr(indexFile);
  if (bytes.empty() || bytes.back() == '\n')
    return;
  const size_t lineEnd = bytes.rfind('\n');
  const size_t keep = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  if (static_cast<int64_t>(keep) < appendedFrom)
    return;
  if (::truncate(indexFile.c_str(), static_cast<off_t>(keep)) != 0)
    throw EFileError("Writing file error!", indexFile, errno);
}

TPostText Unreadable(int error) {
  return {TPostState::Unreadable, {}, error};
}

}  // namespace

std::string TopicIndexFileIn(const std::string& folder) {
  return FindFileIgnoringCase(folder, kIndexFileName);
}

// The lock is not used here; as a parameter it makes the caller hold one before the index is
// written.
void SaveTopicIndexFile(const TWriteLock&, const TTopicEntries& entries,
                        const std::string& indexFile) {
  entries.SaveToFile(indexFile);
}

TPostStore::TPostStore(TFrontEnd& frontEnd, TTopicList& currentList, TPostFilesChanged changed)
    : frontEnd_(frontEnd), currentList_(currentList), changed_(std::move(changed)) {}

// The journal has one fixed path in the program's folder, shared by the changes of every group, so
// a change has to be ended before the next one begins.
TChangeJournal TPostStore::Journal() {
  return TChangeJournal(ProgramPath(kJournalFileName));
}

std::string TPostStore::PostPath(std::string_view folder, std::string_view name) {
  return PostFilePath(folder, name);
}

// A missing file, a missing folder on the way and an empty path give the default result; another
// error gives Unreadable with its errno, so that a caller can tell a post that is not there from
// one that cannot be read. `maxBytes` 0 becomes -1, no limit.
TPostText TPostStore::ReadPostFile(const std::string& path, size_t maxBytes) {
  if (path.empty())
    return {};
  TFileRead read = ReadFileChecked(path, false, maxBytes > 0 ? static_cast<int64_t>(maxBytes) : -1);
  if (read.Error == ENOENT || read.Error == ENOTDIR)
    return {};
  if (read.Error != 0)
    return Unreadable(read.Error);
  return {TPostState::Found, std::move(read.Bytes), 0};
}

// Without a library the post is a file in the group's folder. With one, the name is looked up
// first, and the post is read whole before it is cut to `maxBytes`.
TPostText TPostStore::ReadPost(const TPostGroup& group, const std::string& name, size_t maxBytes) {
  if (group.Library == nullptr)
    return ReadPostFile(PostPath(group.Folder, name), maxBytes);
  if (!group.Library->HasName(name))
    return {};
  return {TPostState::Found, FirstBytes(group.Library->ReadByName(name), maxBytes), 0};
}

// Compares the folder as a string, so it has to be spelled as the list holds it. Null sends the
// caller to the index file on disk.
TTopicList* TPostStore::CurrentListOf(const std::string& folder) const {
  const bool current = !currentList_.IndexFile().empty() && currentList_.GroupFolder() == folder;
  return current ? &currentList_ : nullptr;
}

std::string TPostStore::IndexFileOf(const std::string& folder) const {
  if (const TTopicList* list = CurrentListOf(folder))
    return list->IndexFile();
  return TopicIndexFileIn(folder);
}

// Both branches are a read, change and write of the list, hence the lock. For another folder the
// index is written whole even when `changes` is empty, which SaveIndex relies on.
void TPostStore::ChangeEntries(const TWriteLock& lock, const std::string& folder,
                               const std::vector<TEntryChange>& changes) {
  if (TTopicList* list = CurrentListOf(folder)) {
    list->ChangeTopicEntries(lock, changes);
    return;
  }
  const std::string indexFile = IndexFileOf(folder);
  TTopicEntries entries;
  entries.ReadFile(indexFile);
  ConvertOldIndex(entries);
  ApplyEntryChanges(entries, changes);
  SaveTopicIndexFile(lock, entries, indexFile);
}

void TPostStore::SaveIndex(const TWriteLock& lock, const std::string& folder) {
  // Asked before the index is written, because the write itself alters the folder; the answer is
  // carried over to the new state afterwards.
  const bool listed = KnownListedNow(folder);
  if (TTopicList* list = CurrentListOf(folder)) {
    list->CatchUp();
    list->SaveTopicIndex(lock);
  } else {
    ChangeEntries(lock, folder, {});
  }
  if (listed)
    KeepListedAfterOwnWrite(folder);
}

void TPostStore::BeginChange(const TJournalledChange& change) const {
  try {
    Journal().Begin(change);
  } catch (const EFileError& error) {
    // The journal is the store's own business: the user hears of the post (or the list, for
    // a batch) that could not be saved, and why.
    const std::string shown = change.AppendedTo || change.Posts.size() != 1
                                  ? change.IndexFile
                                  : PostPath(change.Folder, change.Posts.front().Name);
    throw EFileError(error.what(), shown, error.SystemError());
  }
}

void TPostStore::TellChanged(const std::string& folder,
                             const std::vector<std::string>& names) const {
  if (changed_ && !names.empty())
    changed_(folder, names);
}

std::string TPostStore::AddPost(const TWriteLock& lock, const std::string& title,
                                std::string_view text) {
  TTopicList& list = currentList_;
  if (list.IndexFile().empty())
    throw std::logic_error("AddPost: the current group is parked, or there is none");
  // Catching up comes before NextPostName, so that the new name is chosen with the posts other
  // programs have added in view.
  list.CatchUp();
  const std::string folder = list.GroupFolder();
  const std::string name = list.NextPostName();
  const std::string path = PostPath(folder, name);
  const std::string entry = MakeTopicEntry(name, title);
  BeginChange(
      {folder, list.IndexFile(), std::nullopt, {{TPostChange::TKind::Add, name, entry, {}}}});
  try {
    WriteFileStr(text, path);
  } catch (...) {
    // No post came of it, so there is nothing for a later Recover to list.
    Journal().End();
    throw;
  }
  TellChanged(folder, {name});
  try {
    list.ChangeTopicEntries(lock, {{name, entry}});
  } catch (...) {
    // Not listed, so not saved: no file is left that no entry names.
    ::unlink(path.c_str());
    TellChanged(folder, {name});
    Journal().End();
    throw;
  }
  Journal().End();
  return name;
}

// Only a change of both text and title is journalled: it takes two writes, and a kill between them
// would leave the new text under the old title. A change of one alone is a single write. With
// neither given, nothing is written.
void TPostStore::ChangePost(const TWriteLock& lock, const std::string& folder,
                            const std::string& name, const std::optional<std::string_view>& text,
                            const std::optional<std::string>& title) {
  const std::string path = PostPath(folder, name);
  // A name that gives no path is refused before the journal or a file is touched.
  if (path.empty())
    throw EFileError("Writing file error!", folder + name, EINVAL);
  const std::string entry = title ? MakeTopicEntry(name, *title) : std::string();
  if (text && title) {
    // The stamp is taken before the text is written. Settle compares the file with it: a different
    // stamp means the new text arrived and the new title is due, the same one means the old title
    // stays.
    BeginChange({folder,
                 IndexFileOf(folder),
                 std::nullopt,
                 {{TPostChange::TKind::Edit, name, entry, FileStampOf(path)}}});
    try {
      WriteFileStr(*text, path);
    } catch (...) {
      Journal().End();
      throw;
    }
    TellChanged(folder, {name});
    // Should the list not be written now, the journal stays: the next writer lists the new
    // title with the new text.
    ChangeEntries(lock, folder, {{name, entry}});
    Journal().End();
  } else if (text) {
    WriteFileStr(*text, path);
    TellChanged(folder, {name});
  } else if (title) {
    ChangeEntries(lock, folder, {{name, entry}});
  }
}

std::string TPostStore::CodeLanguageOf(const std::string& folder, const std::string& name) {
  if (!IsPostFileName(name))
    return {};
  return TIniFile(folder + std::string(kCodeLanguagesFile)).ReadString(kCodeLanguagesSection, name);
}

void TPostStore::SetCodeLanguage(const TWriteLock& /*lock*/, const std::string& folder,
                                 const std::string& name, const std::string& language) {
  if (!IsPostFileName(name))
    return;
  TIniFile file(folder + std::string(kCodeLanguagesFile));
  // An unchanged language leaves the file unwritten.
  if (file.ReadString(kCodeLanguagesSection, name) == language)
    return;
  file.WriteString(kCodeLanguagesSection, name, language);
  file.Save();
}

// Gives nullopt when no entry names the post, which differs from an entry with an empty title.
std::optional<std::string> TPostStore::ListedTitle(const std::string& folder,
                                                   const std::string& name) {
  if (TTopicList* list = CurrentListOf(folder)) {
    list->CatchUp();
    const int index = list->FindPostName(name);
    return index < 0 ? std::nullopt : std::optional(TopicTitle(list->Entries().Get(index)));
  }
  TTopicEntries entries;
  entries.ReadFile(IndexFileOf(folder));
  ConvertOldIndex(entries);
  const int index = FindPostEntry(entries, name);
  return index < 0 ? std::nullopt : std::optional(TopicTitle(entries.Get(index)));
}

// Returns the record to undo the deletion with, or nullopt when the file could not be moved to the
// trash; the post then keeps its file and its entry. A post without a file loses just its entry,
// and its record has no trash entries.
std::optional<TDeletedRecord> TPostStore::DeletePost(const TWriteLock& lock,
                                                     const std::string& folder,
                                                     const std::string& name,
                                                     const std::string& groupName) {
  const std::string path = PostPath(folder, name);
  const TFileStamp before = FileStampOf(path);
  TDeletedRecord record;
  record.Time = static_cast<int64_t>(std::time(nullptr));
  record.Folder = folder;
  record.Name = name;
  // Read now, since the entry holding the title is removed below.
  record.Title = ListedTitle(folder, name).value_or("");
  record.Group.Name = groupName;
  BeginChange({folder,
               IndexFileOf(folder),
               std::nullopt,
               {{TPostChange::TKind::Delete, name, {}, before}}});
  if (before.Exists && PathExists(path)) {
    std::optional<TTrashEntry> entry;
    try {
      // Recorded before the entry's info is written and the file moves: a kill after either
      // finds the record. A name taken meanwhile replaces the one recorded.
      entry = frontEnd_.MoveToTrash(path, [&](const TTrashEntry& chosen) {
        // The first call adds the record. If the trash then settles on another name, `record`
        // still holds the first one, so Replace can find the stored record and swap it for the
        // new.
        TDeletedRecord recorded = record;
        recorded.Entries = {chosen};
        if (record.Entries.empty())
          TDeletedRecords::Add(lock, recorded);
        else
          TDeletedRecords::Replace(lock, record, recorded);
        record.Entries = recorded.Entries;
      });
    } catch (...) {
      Journal().End();
      throw;
    }
    if (!entry) {
      Journal().End();
      // The callback may have stored a record before the move failed; it is taken back, as nothing
      // was deleted.
      if (!record.Entries.empty())
        RemoveRecordQuietly(lock, record);
      return std::nullopt;
    }
    record.Entries = {*entry};
  }
  TellChanged(folder, {name});
  // The entry goes only after the file has left. A kill in between leaves the journal, and Settle
  // removes the entry because the file is gone.
  ChangeEntries(lock, folder, {{name, {}}});
  Journal().End();
  return record;
}

// Judges each post by its file alone, so it can be run again if it is itself cut short. An added
// post is listed if its file exists, an edited one gets its entry if the stamp differs from the
// one before, and a deleted one loses its entry if the file is gone.
void TPostStore::Settle(const TWriteLock& lock, const TJournalledChange& change) {
  // Has to come before ChangeEntries, which reads the index and would take a half-written line for
  // an entry.
  if (change.AppendedTo)
    CutUnfinishedLine(change.IndexFile, change.AppendedTo->Size);
  std::vector<TEntryChange> entries;
  std::vector<std::string> names;
  for (const TPostChange& post : change.Posts) {
    const TFileStamp now = FileStampOf(PostPath(change.Folder, post.Name));
    names.push_back(post.Name);
    switch (post.Kind) {
      case TPostChange::TKind::Add:
        if (now.Exists)
          entries.push_back({post.Name, post.Entry});
        break;
      case TPostChange::TKind::Edit:
        if (now != post.FileBefore)
          entries.push_back({post.Name, post.Entry});
        break;
      case TPostChange::TKind::Delete:
        if (!now.Exists)
          entries.push_back({post.Name, {}});
        break;
    }
  }
  // After a batch the list is rewritten even if no post needs an entry.
  if (!entries.empty() || change.AppendedTo)
    ChangeEntries(lock, change.Folder, entries);
  TellChanged(change.Folder, names);
}

// True also while a running writer is in the middle of a change; only under the write lock does it
// mean that a change was left unfinished.
bool TPostStore::ChangePending() const {
  return PathExists(Journal().Path());
}

void TPostStore::Recover(const TWriteLock& lock) {
  if (!ChangePending())
    return;
  try {
    const std::optional<TJournalledChange> change = Journal().Pending();
    // A file of another form is no change of this program's: it goes.
    if (change && FolderExists(change->Folder))
      Settle(lock, *change);
    // Ended only after Settle has returned: a kill or an error during the settling keeps the
    // journal for another try. A change whose folder no longer exists is dropped here.
    Journal().End();
    // The writer that left the journal was killed: its temporary files stay behind too.
    RemoveTemporaryFilesOfEndedWriters(ProgramFolder());
    if (change)
      RemoveTemporaryFilesOfEndedWriters(change->Folder);
  } catch (const std::exception&) {
    // Left for the next writer: the journal still says what to mend.
  }
}

// `list_` is looked up from the parameter `folder`, which `folder_` then moves from, and later
// members use `folder_`. Members are initialised in the order the class declares them, so that
// order matters.
TPostStore::TNewPosts::TNewPosts(TPostStore& store, const TWriteLock& lock, std::string folder,
                                 std::vector<TNewPost> planned, bool rewrite)
    : store_(store),
      list_(store.CurrentListOf(folder)),
      folder_(std::move(folder)),
      planned_(std::move(planned)),
      indexFile_(store.IndexFileOf(folder_)),
      listedBefore_(store.KnownListedNow(folder_)) {
  // The index is opened below without O_CREAT, so it must exist by then. This also has to precede
  // the stamp in the journal, whose size marks where the appends begin.
  if (rewrite || !PathExists(indexFile_))
    store.SaveIndex(lock, folder_);
  TJournalledChange change{folder_, indexFile_, FileStampOf(indexFile_), {}};
  // The whole plan is journalled before the first file is written. Planned posts that were never
  // written do no harm, since Settle lists only those whose file exists.
  for (const TNewPost& post : planned_) {
    change.Posts.push_back(
        {TPostChange::TKind::Add, post.Name, MakeTopicEntry(post.Name, post.Title), {}});
  }
  store.BeginChange(change);
  // A read-only index is made writable only while it is opened.
  const int mode = ResetFileAttr(indexFile_);
  index_ = TUniqueFd(::open(indexFile_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  // Kept at once, because restoring the attributes may change errno.
  const int error = errno;
  SetFileAttr(indexFile_, mode);
  if (!index_.Valid()) {
    Journal().End();
    throw EFileError("Writing file error!", indexFile_, error);
  }
}

TPostStore::TNewPosts::~TNewPosts() {
  if (list_ != nullptr)
    list_->IndexFileWritten();
  index_ = TUniqueFd(-1);
  // If half a line could not be cut off again, the journal stays and the next Recover mends the
  // list.
  if (indexWhole_)
    Journal().End();
  // The folder counts as fully listed only if it did before the batch, no file may lie unlisted
  // and the index has no broken line.
  if (listedBefore_ && allListed_ && indexWhole_) {
    try {
      store_.KeepListedAfterOwnWrite(folder_);
    } catch (const std::exception&) {
      // Not known: the next hold of the lock reads the folder.
    }
  }
  store_.TellChanged(folder_, written_);
}

// Either the whole line goes in or the file is cut back to its former length. A write may take
// only part: of 42 bytes it may take 30, and the next round offers the other 12.
void TPostStore::TNewPosts::Append(const std::string& entry) {
  const off_t before = ::lseek(index_.Get(), 0, SEEK_END);
  const std::string bytes = entry + "\r\n";
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(index_.Get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    // A write of 0 bytes sets no errno, so it is reported as a full disk instead of being tried
    // for ever.
    if (put <= 0) {
      const int error = put < 0 ? errno : ENOSPC;
      if (before < 0 || ::ftruncate(index_.Get(), before) != 0)
        indexWhole_ = false;
      throw EFileError("Writing file error!", indexFile_, error);
    }
    done += static_cast<size_t>(put);
  }
}

// Writes the file first and its line second, so that the list does not name a post still to be
// written. False means that post `i` was not added; the batch can go on with the next.
bool TPostStore::TNewPosts::Add(size_t i,
                                const std::function<bool(const std::string& path)>& writeFile) {
  const TNewPost& post = planned_.at(i);
  const std::string path = PostPath(folder_, post.Name);
  if (path.empty())
    return false;
  // Until the post is listed (or `writeFile` said it left no file), a file may lie unlisted.
  allListed_ = false;
  // If `writeFile` throws, `allListed_` stays false, as a file may have been left behind.
  if (!writeFile(path)) {
    allListed_ = true;
    return false;
  }
  const std::string entry = MakeTopicEntry(post.Name, post.Title);
  try {
    Append(entry);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  allListed_ = true;
  written_.push_back(post.Name);
  // The list in memory gets the same entry that was appended to the file.
  if (list_ != nullptr)
    list_->AddAppendedEntry(entry);
  return true;
}

}  // namespace brindle
