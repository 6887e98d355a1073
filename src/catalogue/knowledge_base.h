// TKnowledgeBase: the one owner of a run's state.
//
// The desktop program, brindle-cli and the tests each create one over their TFrontEnd and
// reach everything through it: the settings, the group catalogue with the current group,
// the topic list of the current group with its hit list and view rows, the shared group
// library (TBigLib) of a parked group, the shared fingerprint list, and the runner of the long
// operations (Operations()). Everything runs on one thread, apart from the workers that
// build a search index.
//
// Start-up and shutdown are Start() and Shutdown(); a group change goes through
// SelectGroupByNumber or GroupItemClick, which load the group's topic list and tell the
// front end (GroupChanged) so that a window can refresh its menu, caption and commands.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/group_catalogue.h"
#include "catalogue/operation_runner.h"
#include "catalogue/post_store.h"
#include "catalogue/settings.h"
#include "catalogue/topic_list.h"
#include "catalogue/write_lock.h"
#include "fingerprint/fingerprint.h"
#include "util/frontend.h"
#include "util/strlist.h"

namespace brindle {

class TBigLib;
class TFolderJournal;
class TGroupSearchIndex;

// Reads the shared fingerprint list `file` (ShareMD5List.ini) into `list`: key mode with a
// blank as separator, case-sensitive, no duplicates, ascending.
void LoadSharedFingerprintList(TStrList& list, const std::string& file);

class TKnowledgeBase {
 public:
  // The program folder (ProgramPath) must be set before Start().
  explicit TKnowledgeBase(TFrontEnd& frontEnd);
  ~TKnowledgeBase();
  TKnowledgeBase(const TKnowledgeBase&) = delete;
  TKnowledgeBase& operator=(const TKnowledgeBase&) = delete;

  // Start-up, in order: a knowledge base folder in the user's data folder that has no
  // groups file yet gets one with a first group (the folder is created), PackedLibsDir, the shared
  // fingerprint list, Setting.ini, the groups file, the sharing group, then the saved group is
  // selected (group 1 when the saved number is out of range; nothing when the catalogue is empty).
  // `group` replaces the saved number for this run only (brindle-cli --group); Setting.ini is not
  // touched, and a later SaveSettings keeps the saved ClassNo.
  void Start(std::optional<int32_t> group = std::nullopt);
  // Shutdown: TempEdit.txt is deleted, then Setting.ini is written (ClassNo from
  // CheckedGroupNumber). Throws EFileError when Setting.ini cannot be written.
  void Shutdown();

  void LoadSettings();
  // Writes only the saved group (ClassNo) of Setting.ini: the checked group, also when Start
  // was given a group for this run. The file's other keys stay as they are in it.
  void SaveCurrentGroup();
  // Writes Setting.ini; ClassNo becomes the checked group unless Start was given a group for
  // this run only.
  void SaveSettings();

  // --- Groups ---

  // Makes group `number` current through the group menu's rules: a number outside
  // 1..GroupCount or the number of a group named "-" becomes 1; an empty catalogue selects
  // nothing.
  void SelectGroupByNumber(int32_t number);
  // A click on the group menu item of group `number`: selects it, loads its topic list (with the
  // post files that lie unlisted in its folder, ListPostsPutBack), shows it in the caption and
  // status line. A running search or parking ends (the All
  // command).
  void GroupItemClick(int32_t number);
  // The number of the group whose menu item is checked; 1 when none is.
  int32_t CheckedGroupNumber() const;
  // After the table changed (a group added or removed): the group menu is rebuilt (no
  // group checked until the next selection) and the front end told.
  void GroupsChanged();

  // Fills the topic list of the current group (from Index.txt or from the group library)
  // and shows it. A running search or parking ends (the All command).
  void LoadTopicList();

  // While one lives, group changes and list changes redraw as before but set no status line:
  // an operation that goes from group to group (the notes import) says itself what it does.
  class TQuietGroupChanges {
   public:
    explicit TQuietGroupChanges(TKnowledgeBase& kb);
    ~TQuietGroupChanges();
    TQuietGroupChanges(const TQuietGroupChanges&) = delete;
    TQuietGroupChanges& operator=(const TQuietGroupChanges&) = delete;

   private:
    TKnowledgeBase& kb_;
    const bool wasQuiet_;
  };

  // The main window's caption in the user's language: "Brindle v2.33,       Group: [name] "
  // after a group change, "Brindle v2.33,  Group:" before the first, "Brindle v2.33" while
  // there is no group.
  std::string CaptionText() const;

  // --- Paths beside the program ---

  std::string GroupsFile() const;    // ProgramIniName()
  std::string SettingsFile() const;  // ProgramPath("Setting.ini")
  std::string TempEditFile() const;  // ProgramPath("TempEdit.txt")

  // --- The state ---

  TFrontEnd& FrontEnd() const { return frontEnd_; }
  // The write lock of this knowledge base's list files (write_lock.h) for `purpose`, held
  // until the result is destroyed; a change of posts that a killed writer left unfinished is
  // settled first (TPostStore::Recover), and post files put back unlisted are listed
  // (SettleRecords, ListUnlistedPosts of the current group). Throws EKnowledgeBaseBusy when
  // another writer keeps it, EFileError when its lock file cannot be opened.
  TWriteLock LockForWriting(std::string_view purpose = kWritingPurpose);
  // The write lock when no other writer holds it now; nullopt otherwise, and when this user
  // may not open the lock file (a knowledge base it may only read).
  std::optional<TWriteLock> TryLockForWriting();
  // Whether an operation of this run holds the write lock now.
  bool WriteLockHeld() const { return writeLocks_.Held(); }

  // Another program may have written the groups file or the current group's Index.txt:
  // what changed is loaded again, after what a writer killed midway left is settled. The group menu
  // keeps the current group by its name (group 1 is selected when it is gone, and it is opened
  // again when its folder or library changed); the topic list keeps its view (TTopicList::CatchUp).
  // Call it only while no long operation runs.
  void CatchUpWithOtherWriters();
  // The long operations: the one that runs, what steers it, and the guard against a second.
  TOperationRunner& Operations() { return operations_; }
  const TOperationRunner& Operations() const { return operations_; }
  // The library pair of the current group while it is parked (open after LoadTopicList).
  TBigLib& GroupLibrary() { return *groupLibrary_; }
  // The posts: where they live, reading them, and every change of their files and lists.
  TPostStore& Posts() { return posts_; }
  // The current group as its posts are read (TPostStore::ReadPost).
  TPostGroup CurrentPostGroup();
  // The full-text search index of the current group (index/search_index.h); nullptr when
  // SearchIndexFolder is empty or no group is current.
  TGroupSearchIndex* SearchIndex();
  // This program wrote or removed the files of the posts `names` of the folder group
  // in `folder` (ending in "/"): the group's search index, when a complete one exists, learns
  // them at once (TGroupSearchIndex::PostsWritten). Never throws; leaves a folder of
  // SearchIndexBusyFolders to the index's next check instead of waiting for its worker.
  void PostFilesChanged(const std::string& folder, const std::vector<std::string>& names);

  TSettings Settings;
  TGroupCatalogue Catalogue;
  TTopicList TopicList;
  // Fingerprints of the posts already in the shared pool (ShareMD5List.ini): key mode with
  // a blank as separator, case-sensitive, no duplicates, ascending.
  TStrList SharedFingerprints;
  // The post fingerprints of this run: the keyword dictionary MD5Data.dat of the knowledge
  // base folder, else the installation's shipped one, read on first use (the duplicate check and
  // the uploads).
  TFingerprinter Fingerprints;
  // The folder of the groups' full-text search index files; empty (the default): full-text
  // search reads every post.
  std::string SearchIndexFolder;
  // The folder groups whose search index a worker thread writes now.
  std::set<std::string> SearchIndexBusyFolders;
  // The posts this run deleted into the trash, the last one last: Undo Delete brings them
  // back in turn (catalogue/deleted_posts.h).
  std::vector<TDeletedRecord> DeletesToUndo;
  // The change journal that the search index of a folder group asks which posts changed
  // (TGroupSearchIndex::SetJournal); null (the default): it compares every stamp.
  std::shared_ptr<TFolderJournal> SearchIndexJournal;

 private:
  void PrepareUserDataFolder();
  // The current group's folder when it is a folder group; "" otherwise.
  std::string CurrentPostFolder() const;
  // Post files put back into the current group's folder, or put back from the trash into any
  // group's, are listed (under the lock, when no other writer holds it).
  void ListPostsPutBack();
  // Settles what a writer killed midway left, when no other writer runs now.
  void RecoverFromEndedWriters();
  // Under a lock just taken: settles the change a killed writer left in the journal and, when
  // the lock's last holder was killed, removes the temporary files of ended writers.
  void SettleEndedWriter(const TWriteLock& lock);
  void ShowGroupInCaption(const std::string& name);

  TFrontEnd& frontEnd_;
  TOperationRunner operations_;
  TWriteLocks writeLocks_;
  std::unique_ptr<TBigLib> groupLibrary_;
  TPostStore posts_;
  std::unique_ptr<TGroupSearchIndex> searchIndex_;  // of the group it was last asked for
  std::string searchIndexFolder_;                   // the folder searchIndex_ lives in
  int32_t checkedGroup_ = 0;                        // 0: no menu item checked
  bool groupForThisRun_ = false;
  std::optional<std::string> captionGroup_;  // the group the caption names
  bool quietGroupChanges_ = false;           // a TQuietGroupChanges lives
};

}  // namespace brindle
