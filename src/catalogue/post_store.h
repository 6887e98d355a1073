// TPostStore: where the posts of a knowledge base live, how they are read, and the one writer
// of their files and of every group's Index.txt.
//
// A post of a folder group is the file of its name in the group's folder (util/post_files.h)
// and its entry ("name : title") in the folder's Index.txt; a parked group's posts are records
// of its library pair, read-only. A change of a post's text and its entry together is one
// step that a kill at any instant leaves either before or after: it is journalled
// (change_journal.h) before its first write and the journal goes after its last; whoever
// takes the write lock next completes it or takes it back (Recover). Every post file written
// or removed is told to the search index (the `PostFilesChanged` function).
//
// When the folder changed is the current group's, its topic list (TTopicList) makes the list
// change, so that the list in memory and its view follow; any other folder's Index.txt is read
// for the change and written back.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/change_journal.h"
#include "catalogue/deleted_records.h"
#include "catalogue/topic_entries.h"
#include "catalogue/topic_list.h"
#include "util/file_stamp.h"
#include "util/unique_fd.h"

namespace brindle {

class TBigLib;
class TFolderJournal;
class TFrontEnd;
class TWriteLock;

// What reading a post found.
enum class TPostState { Found, Missing, Unreadable };

struct TPostText {
  TPostState State = TPostState::Missing;
  std::string Text;  // empty unless Found
  int Error = 0;     // the errno of an unreadable post
};

// A group as its posts are read: a folder group, or a parked group's open library.
struct TPostGroup {
  std::string Folder;          // ending in "/"
  TBigLib* Library = nullptr;  // set for a parked group
};

// A new post of a batch (an import, a download).
struct TNewPost {
  std::string Name;
  std::string Title;
};

// The topic index of the group folder `folder` (ending in "/"): its "Index.txt" in any letter
// case, as a folder copied from Windows may spell it; the folder's "Index.txt" when none.
std::string TopicIndexFileIn(const std::string& folder);

// Writes `entries` as the Index.txt `indexFile` (each entry one line, CR LF), replacing it
// whole. The only writer of a group's list. Throws EFileError "Writing file error!".
void SaveTopicIndexFile(const TWriteLock& lock, const TTopicEntries& entries,
                        const std::string& indexFile);

// The folder's posts changed: `names` were written or removed.
using TPostFilesChanged =
    std::function<void(const std::string& folder, const std::vector<std::string>& names)>;

// The file of a group folder that keeps its posts' "Colour as" choices: section
// kCodeLanguagesSection, one line "post name=language" per post.
inline constexpr std::string_view kCodeLanguagesFile = "CodeLanguages.ini";
inline constexpr std::string_view kCodeLanguagesSection = "Colour as";

class TPostStore {
 public:
  // `currentList` is the current group's topic list; `changed` (may be empty) hears of every
  // post file written or removed. The journal is ".brindle-journal" of the knowledge base
  // folder (ProgramFolder).
  TPostStore(TFrontEnd& frontEnd, TTopicList& currentList, TPostFilesChanged changed);

  // --- Where posts live, and reading them ---

  // The post file of `name` in `folder` (ending in "/"); "" when the name cannot name one.
  static std::string PostPath(std::string_view folder, std::string_view name);
  // A post file's bytes (at most `maxBytes` of its first when > 0): Missing when there is no
  // such file, Unreadable (with the reason) when it exists but cannot be read, a folder in
  // its place among them. Safe on any thread.
  static TPostText ReadPostFile(const std::string& path, size_t maxBytes = 0);
  // A post of `group`: its file, or its record of the parked group's library (a record the
  // library lacks is Missing).
  static TPostText ReadPost(const TPostGroup& group, const std::string& name, size_t maxBytes = 0);
  // The listed title of post `name` of `folder` as its list holds it now (the current topic
  // list, caught up with other writers, when it is that folder's); nullopt when not listed.
  std::optional<std::string> ListedTitle(const std::string& folder, const std::string& name);

  // --- Changes: each made while the caller holds the write lock ---

  // Completes or takes back the change a writer killed midway left in the journal, and
  // removes the temporary files that writer left; call it whenever the lock is taken. Never
  // throws: what cannot be mended now is left for the next writer.
  void Recover(const TWriteLock& lock);
  // Whether a journal waits for Recover.
  bool ChangePending() const;

  // A new post of the current group's folder: named NextPostName, its file written, listed
  // with `title`. Returns the name. On an error nothing of it is left.
  std::string AddPost(const TWriteLock& lock, const std::string& title, std::string_view text);
  // Changes an existing post of `folder`: its text, its title, or both at once.
  void ChangePost(const TWriteLock& lock, const std::string& folder, const std::string& name,
                  const std::optional<std::string_view>& text,
                  const std::optional<std::string>& title);
  // Writes the list of `folder` whole and in order (lines that TNewPosts appended stand in the
  // order of their posts' arrival until then).
  void SaveIndex(const TWriteLock& lock, const std::string& folder);
  // --- The "Colour as" choice of a post: kept in the folder's kCodeLanguagesFile ---

  // The language chosen for post `name` of `folder` ("" when none was).
  static std::string CodeLanguageOf(const std::string& folder, const std::string& name);
  // Keeps `language` as the choice of post `name` of `folder`; "" forgets it. Throws
  // EFileError when the file cannot be written.
  void SetCodeLanguage(const TWriteLock& lock, const std::string& folder, const std::string& name,
                       const std::string& language);

  // Moves the post's file to the trash (when there is one) and removes its entry. The file's
  // deletion is recorded (deleted_records.h, with the group `groupName`, the listed title and
  // the trash entry) before it moves, so that a kill leaves the post listed or both in the
  // trash and recorded. Returns the deletion (without entries when there was no file);
  // nullopt, with nothing changed, when the file could not be moved.
  std::optional<TDeletedRecord> DeletePost(const TWriteLock& lock, const std::string& folder,
                                           const std::string& name, const std::string& groupName);

  // --- Bringing deleted posts back ---

  // A deleted post put back into its folder `record.Folder` (which must exist) and listed with
  // its title, under its name or, when that is taken now, the next free one (NextPostName's
  // rule); its record goes. Returns the name it got; nullopt when its trash entry could not
  // be moved back (the record stays). A post deleted without a file gets its entry back.
  std::optional<std::string> RestorePost(const TWriteLock& lock, const TDeletedRecord& record);

  // Lists the post files of `folder` (a folder group's, ending in "/") that its list does not
  // name: with the title a record of their deletion gives, else the first line of their text.
  // Returns the names listed. A folder unchanged since its last look here is not read again.
  std::vector<std::string> ListUnlistedPosts(const TWriteLock& lock, const std::string& folder);
  // Whether `folder` holds post files its list does not name (no lock needed).
  bool HasUnlistedPosts(const std::string& folder);
  // The records whose trash entries left the trash another way (a file manager put them back,
  // or the trash was emptied, or a delete was killed before its file moved): a post put back
  // unlisted into its folder, one of `groupFolders` (the folder groups'), is listed with its
  // recorded title, an info left without its file goes, and the records go. Never throws:
  // what cannot be done now is left for later.
  void SettleRecords(const TWriteLock& lock, const std::vector<std::string>& groupFolders);
  // Whether a record waits for SettleRecords (no lock needed).
  bool RecordsToSettle() const;
  // Keeps in `file` (a cache; "" keeps nothing) how the folders found with every post file
  // listed looked, so that a later run that finds such a folder as it was does not read it
  // again. Only a folder unchanged for a while is kept: a file that came in the same clock
  // tick as the look would not have changed the folder's stamp.
  // With a change journal (`journal`, may be null), a look kept with the journal's clock
  // holds while the journal tells of no post file changed since, though the folder's own
  // stamp changed (another program's files that are no posts, Watchman's cookies).
  void KeepListedLooksIn(std::string file, std::shared_ptr<TFolderJournal> journal = nullptr) {
    listedLooksFile_ = std::move(file);
    journal_ = std::move(journal);
  }
  // The next look reads the current group's folder whole even when it looks as the store's
  // own writes left it (a series of batches ends: files another program put there meanwhile
  // are listed then).
  void ForgetListedLook() {
    lastLook_ = {};
    lastClock_.clear();
  }

  // New posts added one by one under one hold of the lock (an import, a download): each
  // entry is appended to Index.txt as its file is written, and a kill at any point leaves
  // every planned post either listed with its file or absent.
  class TNewPosts {
   public:
    // Journals `planned` (names free in `folder`, chosen under this lock). `rewrite`: the
    // list is written whole first (the first batch of a run, or after another writer changed
    // the file), so that it ends in a whole line of the form the appended lines have.
    TNewPosts(TPostStore& store, const TWriteLock& lock, std::string folder,
              std::vector<TNewPost> planned, bool rewrite);
    // The journal goes once every appended line is whole.
    ~TNewPosts();
    TNewPosts(const TNewPosts&) = delete;
    TNewPosts& operator=(const TNewPosts&) = delete;

    // Writes planned post `i` through `writeFile` (given the post's path; false when it
    // could not, leaving no file) and lists it. False when the file was not written. Throws
    // the list's write error (the post's file then removed) and what `writeFile` throws.
    bool Add(size_t i, const std::function<bool(const std::string& path)>& writeFile);

   private:
    // Appends `entry` as one line of Index.txt; a line that cannot be written whole is cut
    // off again, so the list never names a post by part of a line. Throws EFileError.
    void Append(const std::string& entry);

    TPostStore& store_;
    TTopicList* const list_;  // the folder's topic list when it is the current group's
    const std::string folder_;
    const std::vector<TNewPost> planned_;
    std::string indexFile_;
    TUniqueFd index_{-1};
    bool indexWhole_ = true;  // false once a cut line could not be removed again
    // The folder was known to list every post file when the batch began (the store's last
    // look, taken under this lock), and every file the batch wrote is listed or removed
    // again: then it is known so afterwards too, and the next hold of the lock does not read
    // the whole folder once more for what only this batch changed.
    const bool listedBefore_;
    bool allListed_ = true;
    std::vector<std::string> written_;
  };

 private:
  // The list of `folder` as a change sees it: the current topic list when it is that folder's.
  TTopicList* CurrentListOf(const std::string& folder) const;
  // The Index.txt of `folder`.
  std::string IndexFileOf(const std::string& folder) const;
  // Applies entry changes to `folder`'s list and writes it.
  void ChangeEntries(const TWriteLock& lock, const std::string& folder,
                     const std::vector<TEntryChange>& changes);
  void TellChanged(const std::string& folder, const std::vector<std::string>& names) const;
  // Removes the record of `record`'s deletion; one that cannot go now goes at SettleRecords.
  void RemoveRecordQuietly(const TWriteLock& lock, const TDeletedRecord& record);
  // A folder as ListUnlistedPosts last read it: the folder's and its list's stamps.
  struct TFolderLook {
    std::string Folder;
    TFileStamp FolderStamp;
    TFileStamp IndexStamp;
    bool operator==(const TFolderLook&) const = default;
  };
  TFolderLook LookOf(const std::string& folder) const;
  // Whether `folder` looks as when it was last found with every post file listed, or the
  // journal tells of no post file changed since then (in the same folder and list).
  bool KnownListedNow(const std::string& folder) { return StillListed(LookOf(folder)); }
  bool StillListed(const TFolderLook& look);
  // `look` is known listed, at the journal's `clock` ("" none).
  void Listed(const TFolderLook& look, std::string clock) {
    lastLook_ = look;
    lastClock_ = std::move(clock);
  }
  // The store itself just changed `folder`, which was KnownListedNow before, and left every
  // post file it wrote listed: its new look is known listed too. Other programs that drop a
  // file into the folder meanwhile are not seen until the folder changes again (or the next
  // run looks), as when they drop it just after a look.
  void KeepListedAfterOwnWrite(const std::string& folder) {
    std::string clock = lastClock_.empty() ? std::string() : JournalClock(folder);
    Listed(LookOf(folder), std::move(clock));
  }
  // Whether listedLooksFile_ holds `look` as that of a folder whose post files were all
  // listed, or a look of the same folder and list from which the journal tells of no post
  // file changed; then it is Listed.
  bool KnownListed(const TFolderLook& look);
  // The journal's clock now when it answers for `folder` since `clock` and names no post
  // file; nullopt otherwise.
  std::optional<std::string> ClockWithoutPostChanges(const std::string& folder,
                                                     const std::string& clock) const;
  // The journal's clock of `folder` now; "" without a journal or an answer.
  std::string JournalClock(const std::string& folder) const;
  // Keeps `look` of a folder whose post files are all listed in listedLooksFile_, with
  // `clock` (the journal's, taken before the folder was read; may be ""), when the folder has
  // been unchanged for a while or a clock was given. Never throws: it is a cache.
  void KeepListed(const TFolderLook& look, const std::string& clock) const;
  // The post files of `folder` that its list does not name.
  std::vector<std::string> UnlistedIn(const std::string& folder);
  // The post files of `folder` that `entries` does not name, in directory order.
  static std::vector<std::string> UnlistedNames(const std::string& folder,
                                                const TTopicEntries& entries);
  // Journals `change` before its first write. Throws EFileError naming what the change was
  // to write (the post, or the list of a batch).
  void BeginChange(const TJournalledChange& change) const;
  // Completes or takes back `change`.
  void Settle(const TWriteLock& lock, const TJournalledChange& change);

  // The journal of the knowledge base folder (ProgramFolder) as it is now.
  static TChangeJournal Journal();

  TFrontEnd& frontEnd_;
  TTopicList& currentList_;
  TPostFilesChanged changed_;
  // The folder ListUnlistedPosts last read whole, as it was then.
  TFolderLook lastLook_;
  std::string lastClock_;  // the journal's clock when lastLook_ was known listed; "" none
  std::string listedLooksFile_;
  std::shared_ptr<TFolderJournal> journal_;
};

}  // namespace brindle
