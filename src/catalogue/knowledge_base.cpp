#include "catalogue/knowledge_base.h"

#include <cstdio>

#include "catalogue/group_commands.h"
#include "catalogue/group_posts.h"
#include "catalogue/index_source.h"
#include "library/biglib.h"
#include "util/atomic_file.h"
#include "util/codepage.h"
#include "util/files.h"
#include "util/language_file.h"
#include "util/scramble_keys.h"
#include "util/version.h"

namespace brindle {
namespace {

// The group of a new knowledge base in the user's data folder.
constexpr const char* kFirstGroupName = "Notes";
constexpr const char* kFirstGroupFolder = "Posts\\Notes";

}  // namespace

// Sorting and the duplicate check are off while the lines load, and the comparison rules are set
// before Sort, which orders by them.
void LoadSharedFingerprintList(TStrList& list, const std::string& file) {
  list.Clear();
  list.Sorted = false;
  list.NoDuplicates = false;
  list.LoadFromFile(file);
  list.SetKeyCompare(true, ' ');
  list.CaseSensitive = true;
  list.NoDuplicates = true;
  list.SetAscending(true);
  list.Sort();
}

TKnowledgeBase::TKnowledgeBase(TFrontEnd& frontEnd)
    : TopicList(frontEnd),
      frontEnd_(frontEnd),
      operations_(frontEnd, TopicList),
      groupLibrary_(std::make_unique<TBigLib>()),
      posts_(frontEnd, TopicList,
             [this](const std::string& folder, const std::vector<std::string>& names) {
               PostFilesChanged(folder, names);
             }) {}

// Defined here, where TBigLib and TGroupSearchIndex are complete types, as their unique_ptr
// members need.
TKnowledgeBase::~TKnowledgeBase() = default;

std::string TKnowledgeBase::GroupsFile() const {
  return ProgramIniName();
}
std::string TKnowledgeBase::SettingsFile() const {
  return ProgramPath("Setting.ini");
}
std::string TKnowledgeBase::TempEditFile() const {
  return ProgramPath("TempEdit.txt");
}

TWriteLock TKnowledgeBase::LockForWriting(std::string_view purpose) {
  TWriteLock lock =
      writeLocks_.Acquire(ProgramFolder(), frontEnd_, TWriteLocks::kPatience, purpose);
  SettleEndedWriter(lock);
  return lock;
}

std::optional<TWriteLock> TKnowledgeBase::TryLockForWriting() {
  try {
    TWriteLock lock = writeLocks_.Acquire(ProgramFolder(), frontEnd_, std::chrono::milliseconds(0));
    SettleEndedWriter(lock);
    return lock;
  } catch (const EKnowledgeBaseBusy&) {
    return std::nullopt;
  } catch (const EFileError&) {
    return std::nullopt;
  }
}

void TKnowledgeBase::SettleEndedWriter(const TWriteLock& lock) {
  posts_.Recover(lock);
  posts_.SettleRecords(lock, Catalogue.FolderGroupFolders());
  try {
    posts_.ListUnlistedPosts(lock, CurrentPostFolder());
  } catch (const std::exception&) {
    // The list cannot be written now: the next writer lists them.
  }
  if (!lock.PreviousHolderDied())
    return;
  FinishCutGroupDeletes(*this, lock);
  // The writer before was killed while it wrote: its temporary files stay behind, beside the
  // lists of the knowledge base folder or in a group's folder.
  RemoveTemporaryFilesOfEndedWriters(ProgramFolder());
  for (int number = 1; number <= Catalogue.GroupCount(); ++number)
    RemoveTemporaryFilesOfEndedWriters(Catalogue.PathsOf(number).Folder);
}

void TKnowledgeBase::RecoverFromEndedWriters() {
  // Setting.ini, the groups file and the sharing lists are written here, some of them without
  // the lock: a writer killed midway leaves its temporary file beside them.
  RemoveTemporaryFilesOfEndedWriters(ProgramFolder());
  // A killed writer leaves its journal, or its record in the lock file; without either, no
  // lock need be taken (a start that only reads changes nothing).
  if (!posts_.ChangePending() && !TFolderLock::RecordPresent(ProgramFolder()))
    return;
  try {
    TryLockForWriting();
  } catch (const std::exception&) {
    // A knowledge base this user may only read: nothing to mend from here.
  }
}

std::string TKnowledgeBase::CurrentPostFolder() const {
  return TopicList.IndexFile().empty() ? std::string() : TopicList.GroupFolder();
}

void TKnowledgeBase::ListPostsPutBack() {
  posts_.KeepListedLooksIn(SearchIndexFolder.empty()
                               ? std::string()
                               : WithTrailingSlash(SearchIndexFolder) + "listed-folders",
                           SearchIndexJournal);
  if (!posts_.RecordsToSettle() && !posts_.HasUnlistedPosts(CurrentPostFolder()))
    return;
  try {
    TryLockForWriting();
  } catch (const std::exception&) {
    // A knowledge base this user may only read: they stay unlisted here.
  }
}

TPostGroup TKnowledgeBase::CurrentPostGroup() {
  return {Catalogue.GroupFolder(), Catalogue.IsParkedGroup() ? groupLibrary_.get() : nullptr};
}

void TKnowledgeBase::PrepareUserDataFolder() {
  const TProgramFolderChoice home = CurrentProgramFolder();
  if (home.source != TProgramFolderSource::UserData || PathExists(GroupsFile()))
    return;
  if (!MakeDirPath(home.folder))
    throw EFileError("Can not create the knowledge base folder " + home.folder);
  // The groups file was looked for without the lock, so the table is read again under it;
  // otherwise two first starts could both add the group.
  const TWriteLock lock = LockForWriting();
  TGroupCatalogue first;
  first.LoadGroups(GroupsFile());  // another start may have made it meanwhile
  if (first.GroupCount() > 0)
    return;
  first.AddGroup(kFirstGroupName, kFirstGroupFolder, frontEnd_);
  first.SaveGroup(lock, GroupsFile(), 1);
}

void TKnowledgeBase::Start(std::optional<int32_t> group) {
  PrepareUserDataFolder();
  // The group libraries of this installation use the group table's key.
  SetLibraryKey(std::string(kGroupLibraryKey));
  groupLibrary_->Key = LibraryKey();
  Catalogue.SetPackedLibsDir(WithTrailingSlash(ProgramPath("PackedLibs")));

  LoadSharedFingerprintList(SharedFingerprints, ProgramPath("ShareMD5List.ini"));

  LoadSettings();
  // A user who never chose a language meets the desktop's, when it is shipped.
  if (!Settings.LanguageChosen) {
    const std::string fromLocale = LanguageFileForLocale();
    if (!fromLocale.empty() && PathExists(LanguageFolder() + fromLocale))
      Settings.Language = fromLocale;
  }
  groupForThisRun_ = group.has_value();
  if (!LoadLanguage(Settings.Language, frontEnd_.Translator))
    frontEnd_.SetStatus("The language file " + LanguageFolder() + Settings.Language +
                        " cannot be read; the texts stay as designed.");
  Catalogue.SetCurrentGroup(Settings.ClassNo);

  TopicList.Reset();
  Settings.LayoutFlag = true;
  captionGroup_.reset();

  Catalogue.LoadGroups(GroupsFile());
  RecoverFromEndedWriters();
  if (Catalogue.HiddenGroupCount() > 0) {
    frontEnd_.ShowInfo(frontEnd_.TrFormat(
        "The groups file holds %d groups more than the %d shown; they stay in the file "
        "unchanged.",
        {std::to_string(Catalogue.HiddenGroupCount()), std::to_string(kMaxGroups)}));
  }
  Catalogue.FindSharingGroup();
  GroupsChanged();
  SelectGroupByNumber(group.value_or(Catalogue.CurrentGroup()));
  if (!Catalogue.HasCurrentGroup())
    ListPostsPutBack();  // the posts put back into any group's folder from the trash
  ActivateTranslation(frontEnd_.Translator);
}

// The temporary file goes first, so a failed settings write, which throws, does not leave it
// behind.
void TKnowledgeBase::Shutdown() {
  const std::string tempEdit = TempEditFile();
  if (PathExists(tempEdit))
    std::remove(tempEdit.c_str());
  SaveSettings();
}

void TKnowledgeBase::LoadSettings() {
  SetCodePage(KnowledgeBaseCodePage(SettingsFile()));
  brindle::LoadSettings(SettingsFile(), Settings);
}

void TKnowledgeBase::SaveSettings() {
  // A run started for group 5 over a saved ClassNo of 3 still writes 3, whatever group is checked
  // at the end.
  if (!groupForThisRun_)
    Settings.ClassNo = CheckedGroupNumber();
  const TWriteLock lock = LockForWriting();
  brindle::SaveSettings(SettingsFile(), Settings, frontEnd_);
}

void TKnowledgeBase::SaveCurrentGroup() {
  Settings.ClassNo = CheckedGroupNumber();
  const TWriteLock lock = LockForWriting();
  SaveGroupNumber(SettingsFile(), Settings.ClassNo);
}

void TKnowledgeBase::CatchUpWithOtherWriters() {
  // Another writer killed midway: what it left is settled before the lists are read again.
  RecoverFromEndedWriters();
  if (Catalogue.GroupsFileChanged(GroupsFile())) {
    const bool hadGroup = Catalogue.HasCurrentGroup();
    const std::optional<TUserCategory> before =
        hadGroup ? std::optional(Catalogue.Group(Catalogue.CurrentGroup())) : std::nullopt;
    const bool kept = Catalogue.ReloadGroups(GroupsFile());
    Catalogue.FindSharingGroup();
    if (!kept || !hadGroup) {
      SelectGroupByNumber(1);
      return;
    }
    if (Catalogue.Group(Catalogue.CurrentGroup()) != *before) {
      GroupItemClick(Catalogue.CurrentGroup());  // parked or moved by another program
      return;
    }
    checkedGroup_ = Catalogue.CurrentGroup();
    frontEnd_.GroupChanged();
  }
  TopicList.CatchUp();
  ListPostsPutBack();
}

void TKnowledgeBase::GroupsChanged() {
  // The group menu holds one item per group, the first one checked; an empty table leaves
  // the menu as it was.
  if (Catalogue.GroupCount() > 0)
    checkedGroup_ = 1;
  frontEnd_.GroupChanged();
}

int32_t TKnowledgeBase::CheckedGroupNumber() const {
  return checkedGroup_ > 0 ? checkedGroup_ : 1;
}

void TKnowledgeBase::SelectGroupByNumber(int32_t number) {
  const int count = Catalogue.GroupCount();
  if (number < 1 || number > count)
    number = 1;
  // Tested before the name lookup, since number is 1 here and would index an empty table.
  if (count == 0) {
    // No group left: nothing is current and nothing is listed.
    checkedGroup_ = 0;
    groupLibrary_->Close();
    Catalogue.ClearSelection();
    TopicList.Reset();
    frontEnd_.GroupChanged();
    return;
  }
  if (Catalogue.Group(number).Name == "-")
    number = 1;
  GroupItemClick(number);
}

void TKnowledgeBase::GroupItemClick(int32_t number) {
  const int32_t previous = checkedGroup_;
  checkedGroup_ = 0;
  if (number < 1 || number > Catalogue.GroupCount())
    return;
  if (!Catalogue.SelectGroup(number, frontEnd_)) {
    // Refused (the message is shown): the group that was current stays current.
    checkedGroup_ = previous;
    return;
  }
  checkedGroup_ = number;
  LoadTopicList();
  ListPostsPutBack();
  ShowGroupInCaption(Catalogue.GroupName());
  frontEnd_.GroupChanged();
}

TGroupSearchIndex* TKnowledgeBase::SearchIndex() {
  if (SearchIndexFolder.empty() || !Catalogue.HasCurrentGroup())
    return nullptr;
  TIndexSource source = IndexSourceOf(Catalogue);
  if (!searchIndex_ || searchIndex_->Source() != source ||
      searchIndexFolder_ != SearchIndexFolder) {
    searchIndex_ = std::make_unique<TGroupSearchIndex>(SearchIndexFolder, std::move(source));
    searchIndexFolder_ = SearchIndexFolder;
  }
  searchIndex_->SetJournal(SearchIndexJournal);
  return searchIndex_.get();
}

void TKnowledgeBase::PostFilesChanged(const std::string& folder,
                                      const std::vector<std::string>& names) {
  // Busy folders are matched by exact text, so the folder must be spelled as it was entered in the
  // set, trailing slash included.
  if (SearchIndexFolder.empty() || folder.empty() || SearchIndexBusyFolders.contains(folder))
    return;
  try {
    TIndexSource source;
    source.Folder = folder;
    TGroupSearchIndex* current = SearchIndex();
    if (current != nullptr && current->Source() == source) {
      current->PostsWritten(names);
      return;
    }
    // A group that is not current (the sharing group, a post window's earlier group).
    TGroupSearchIndex(SearchIndexFolder, source).PostsWritten(names);
  } catch (const std::exception&) {
    // Derived data: the index's next check finds the posts.
  }
}

void TKnowledgeBase::LoadTopicList() {
  operations_.RequestListAll();
  if (!Catalogue.HasCurrentGroup()) {
    TopicList.Reset();
    return;
  }
  TBigLib& library = *groupLibrary_;
  library.Close();  // nothing holds the library of another group
  if (Catalogue.IsParkedGroup()) {
    OpenParkedLibrary(library, Catalogue.GroupLibIndexPath(), Catalogue.GroupLibDataPath());
    TopicList.LoadFromLibraryIndex(library.Index, Catalogue.GroupFolder());
  } else {
    TopicList.LoadFromIndexFile(Catalogue.GroupFolder());
  }
}

std::string TKnowledgeBase::CaptionText() const {
  // Made when asked, so that a caption set during start-up, before the translation is switched
  // on, shows in the user's language.
  // With no group at all there is none to name: the caption does not end on an empty "Group:".
  if (Catalogue.GroupCount() == 0)
    return std::string(kProgramTitle);
  const std::string group = frontEnd_.Tr("Group:");
  if (!captionGroup_)
    return std::string(kProgramTitle) + ",  " + group;
  return std::string(kProgramTitle) + ",       " + group + " [" + *captionGroup_ + "] ";
}

TKnowledgeBase::TQuietGroupChanges::TQuietGroupChanges(TKnowledgeBase& kb)
    : kb_(kb), wasQuiet_(kb.quietGroupChanges_) {
  kb_.quietGroupChanges_ = true;
  kb_.TopicList.ShowStatus(false);
}

TKnowledgeBase::TQuietGroupChanges::~TQuietGroupChanges() {
  kb_.quietGroupChanges_ = wasQuiet_;
  kb_.TopicList.ShowStatus(!wasQuiet_);
}

void TKnowledgeBase::ShowGroupInCaption(const std::string& name) {
  captionGroup_ = name;
  if (quietGroupChanges_)
    return;
  frontEnd_.SetStatus(frontEnd_.TrFormat("Current Group: { %s }, Topics: %d ",
                                         {name, std::to_string(TopicList.Entries().Count())}));
}

}  // namespace brindle
