#include "catalogue/group_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/deleted_records.h"
#include "catalogue/knowledge_base.h"
#include "library/biglib.h"
#include "util/codepage.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// True when `inner` is `outer` or lies somewhere below it (links and ".." resolved).
bool FolderHolds(const std::string& outer, const std::string& inner) {
  std::error_code ignored;
  const auto canonical = [&](const std::string& path) {
    return WithTrailingSlash(std::filesystem::weakly_canonical(path, ignored).string());
  };
  return canonical(inner).starts_with(canonical(outer));
}

// The name of another group whose folder is `folder` or lies inside it, or nullptr.
const std::string* GroupInsideFolder(const TGroupCatalogue& catalogue, const std::string& folder) {
  for (int number = 1; number <= catalogue.GroupCount(); ++number) {
    const TUserCategory& group = catalogue.Group(number);
    if (number != catalogue.CurrentGroup() && !Trim(group.Folder).empty() &&
        FolderHolds(folder, ProgramPath(group.Folder))) {
      return &group.Name;
    }
  }
  return nullptr;
}

bool HasControlByte(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// The name and the keys of a group that the groups file holds.
constexpr std::string TUserCategory::*kSavedKeys[] = {
    &TUserCategory::Name,     &TUserCategory::Folder,    &TUserCategory::BasePage,
    &TUserCategory::BaseLink, &TUserCategory::BasePath,  &TUserCategory::Category,
    &TUserCategory::Packed,   &TUserCategory::PackedFile};

// Moves `path` to the trash as part of the group deletion `record`, which is recorded with
// the entry before its info is written and anything moves (a name taken meanwhile replaces
// the one recorded).
bool TrashGroupPart(TKnowledgeBase& kb, const TWriteLock& lock, TDeletedRecord& record,
                    const std::string& path) {
  const size_t before = record.Entries.size();
  return kb.FrontEnd()
      .MoveToTrash(path,
                   [&](const TTrashEntry& chosen) {
                     TDeletedRecord after = record;
                     after.Entries.resize(before);
                     after.Entries.push_back(chosen);
                     TDeletedRecords::Replace(lock, record, after);
                     record = after;
                   })
      .has_value();
}

// Moves the current group's storage to the trash: the library pair of a parked group, else
// its folder. The deletion is recorded (the group as the groups file holds it, and its trash
// entries) so that the group can be added back. False when something could not be moved.
bool TrashGroupStorage(TKnowledgeBase& kb, const TWriteLock& lock) {
  const TGroupCatalogue& catalogue = kb.Catalogue;
  TFrontEnd& frontEnd = kb.FrontEnd();
  TDeletedRecord record;
  record.Kind = TDeletedRecord::TKind::Group;
  record.Time = static_cast<int64_t>(std::time(nullptr));
  record.Folder = catalogue.GroupFolder();
  record.Group = catalogue.Group(catalogue.CurrentGroup());
  if (catalogue.IsParkedGroup()) {
    kb.GroupLibrary().Close();
    return TrashGroupPart(kb, lock, record, catalogue.GroupLibIndexPath()) &&
           TrashGroupPart(kb, lock, record, catalogue.GroupLibDataPath());
  }
  const std::string folder = WithoutTrailingSlash(catalogue.GroupFolder());
  if (!FolderExists(folder))
    return false;
  // Trashing the folder would take the whole knowledge base, or another group's posts, along.
  if (FolderHolds(folder, ProgramFolder())) {
    frontEnd.ShowError(frontEnd.TrFormat(
        "The folder %s holds the knowledge base itself and is not deleted.", {folder}));
    return false;
  }
  if (const std::string* other = GroupInsideFolder(catalogue, folder)) {
    frontEnd.ShowError(
        frontEnd.TrFormat("The folder %s holds the folder of the group \"%s\" and is not deleted.",
                          {folder, *other}));
    return false;
  }
  return TrashGroupPart(kb, lock, record, folder);
}

// The characters of `text` that are not ASCII, each once, separated by blanks.
std::string NonAsciiCharacters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (size_t at = 0; at < text.size();) {
    const size_t length = CharLength(text, at);
    const std::string_view character = text.substr(at, length);
    if (static_cast<unsigned char>(character[0]) >= 0x80 &&
        std::find(characters.begin(), characters.end(), character) == characters.end()) {
      characters.push_back(character);
    }
    at += length;
  }
  std::string list;
  for (const std::string_view character : characters)
    AppendSeparated(list, character);
  return list;
}

// Makes the new group's folder before the groups file names it. False, after a message that
// says why, when the file system refuses it: for a refusal of the name's bytes, the characters
// that are not ASCII are named.
bool MakeGroupFolder(const std::string& folder, TFrontEnd& frontEnd) {
  const std::string path = WithoutTrailingSlash(ProgramPath(folder));
  if (FolderExists(path))
    return true;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (FolderExists(path))
    return true;
  std::string reason = error ? error.message() : "not a folder";
  if (error == std::errc::illegal_byte_sequence || error == std::errc::invalid_argument)
    reason += ": " + NonAsciiCharacters(folder);
  frontEnd.ShowError(frontEnd.TrFormat("The folder %s cannot be created (%s).", {path, reason}));
  return false;
}

// Whether the place a trash entry came from holds nothing now: no file, or an empty folder (a
// start selected the group and made its folder again).
bool EmptyPlace(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found)
    return true;
  return status.type() == std::filesystem::file_type::directory &&
         std::filesystem::is_empty(path, error) && !error;
}

// Whether the groups file's section `listed` is the group `recorded` as its deletion recorded it.
bool SameSection(const TUserCategory& listed, const TUserCategory& recorded) {
  return std::all_of(std::begin(kSavedKeys), std::end(kSavedKeys),
                     [&](std::string TUserCategory::*key) { return listed.*key == recorded.*key; });
}

// Whether the groups in `groups` list the group of the deletion `record`, unchanged.
bool StillListed(const TGroupCatalogue& groups, const TDeletedRecord& record) {
  for (int number = 1; number <= groups.GroupCount(); ++number) {
    if (SameSection(groups.Group(number), record.Group))
      return true;
  }
  return false;
}

}  // namespace

void FinishCutGroupDeletes(TKnowledgeBase& kb, const TWriteLock& lock) {
  if (!PathExists(TDeletedRecords::FilePath()))
    return;
  TFrontEnd& frontEnd = kb.FrontEnd();
  try {
    TGroupCatalogue groups;
    groups.LoadGroups(kb.GroupsFile());
    bool erased = false;
    for (const TDeletedRecord& record : TDeletedRecords::Read()) {
      if (record.Kind != TDeletedRecord::TKind::Group || !StillListed(groups, record) ||
          !InTrash(frontEnd, record) ||
          !std::all_of(record.Entries.begin(), record.Entries.end(),
                       [](const TTrashEntry& entry) { return EmptyPlace(entry.OriginalPath); })) {
        continue;
      }
      // An empty group folder made again would keep the folder from coming back.
      for (const TTrashEntry& entry : record.Entries) {
        std::error_code ignored;
        if (entry.OriginalPath == WithoutTrailingSlash(record.Folder))
          std::filesystem::remove(entry.OriginalPath, ignored);
      }
      groups.EraseGroupSection(lock, kb.GroupsFile(), record.Group.Name);
      erased = true;
      frontEnd.ShowInfo(frontEnd.TrFormat(
          "The deletion of the group \"%s\" was cut short; it is finished now. Deleted Posts "
          "brings the group back from the trash.",
          {record.Group.Name}));
    }
    if (erased && !kb.Catalogue.HasCurrentGroup())
      kb.Catalogue.ReloadGroups(kb.GroupsFile());
  } catch (const std::exception&) {
    // Left as it is: the group stays listed.
  }
}

bool CheckNewGroup(const TGroupCatalogue& catalogue, const std::string& name,
                   const std::string& folder, TFrontEnd& frontEnd) {
  const std::string groupName = Trim(name);
  const std::string groupFolder = Trim(folder);
  if (groupName.empty()) {
    frontEnd.ShowError(frontEnd.Tr("Group name cannot be null."));
    return false;
  }
  // The name becomes a section line of the groups file. ("[" and "]" may be the second byte
  // of a double-byte character, and the groups file reads them back.)
  if (HasControlByte(groupName)) {
    frontEnd.ShowError(frontEnd.Tr("Group name cannot hold control characters."));
    return false;
  }
  if (groupFolder.empty()) {
    frontEnd.ShowError(frontEnd.Tr("Folder cannot be null."));
    return false;
  }
  // The folder is created as typed but stored as one line of the groups file.
  if (HasControlByte(groupFolder)) {
    frontEnd.ShowError(frontEnd.Tr("Folder cannot hold control characters."));
    return false;
  }
  if (catalogue.GroupExists(groupName, groupFolder)) {
    frontEnd.ShowError(frontEnd.Tr("Group name or folder is used by other group."));
    return false;
  }
  return MakeGroupFolder(groupFolder, frontEnd);
}

bool CreateGroup(TKnowledgeBase& kb, const std::string& name, const std::string& folder,
                 const std::string& codeLanguage) {
  TGroupCatalogue& catalogue = kb.Catalogue;
  {
    const TWriteLock lock = kb.LockForWriting();
    catalogue.ReloadGroups(kb.GroupsFile());
    if (!CheckNewGroup(catalogue, name, folder, kb.FrontEnd()) ||
        !catalogue.AddGroup(Trim(name), Trim(folder), kb.FrontEnd())) {
      kb.GroupsChanged();
      return false;
    }
    catalogue.GroupTable.back().CodeLanguage = codeLanguage;
    catalogue.SaveGroup(lock, kb.GroupsFile(), catalogue.GroupCount());
  }
  catalogue.FindSharingGroup();
  kb.GroupsChanged();
  kb.SelectGroupByNumber(catalogue.GroupCount());
  return true;
}

bool SetGroupCodeLanguage(TKnowledgeBase& kb, const std::string& name,
                          const std::string& codeLanguage) {
  TGroupCatalogue& catalogue = kb.Catalogue;
  {
    const TWriteLock lock = kb.LockForWriting();
    catalogue.ReloadGroups(kb.GroupsFile());
    int number = 1;
    while (number <= catalogue.GroupCount() && catalogue.Group(number).Name != name)
      ++number;
    if (number > catalogue.GroupCount()) {
      kb.GroupsChanged();
      return false;
    }
    catalogue.GroupTable[static_cast<size_t>(number - 1)].CodeLanguage = codeLanguage;
    catalogue.SaveGroup(lock, kb.GroupsFile(), number);
  }
  kb.GroupsChanged();
  return true;
}

bool AddGroupBack(TKnowledgeBase& kb, const TWriteLock& lock, const TDeletedRecord& record) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  TGroupCatalogue& catalogue = kb.Catalogue;
  if (record.Kind != TDeletedRecord::TKind::Group || !InTrash(frontEnd, record))
    return false;
  catalogue.ReloadGroups(kb.GroupsFile());
  const TUserCategory& group = record.Group;
  // Each value becomes one line of the groups file: the records file may hold anything.
  const bool oneLineEach =
      !Trim(group.Name).empty() && std::none_of(std::begin(kSavedKeys), std::end(kSavedKeys),
                                                [&group](std::string TUserCategory::*key) {
                                                  return HasControlByte(group.*key);
                                                });
  if (!oneLineEach) {
    frontEnd.ShowError(frontEnd.TrFormat(
        "The group \"%s\" could not be brought back from the trash.", {group.Name}));
    return false;
  }
  if (catalogue.GroupExists(group.Name, group.Folder)) {
    frontEnd.ShowError(frontEnd.TrFormat(
        "The group \"%s\" cannot be added back: its name or folder is used by another group now.",
        {group.Name}));
    return false;
  }
  if (!catalogue.AddGroup(group.Name, group.Folder, frontEnd))
    return false;
  for (const TTrashEntry& entry : record.Entries) {
    if (!frontEnd.RestoreFromTrash(entry.Name, entry.OriginalPath)) {
      catalogue.RemoveGroup(catalogue.GroupCount());
      frontEnd.ShowError(frontEnd.TrFormat(
          "The group \"%s\" could not be brought back from the trash.", {group.Name}));
      return false;
    }
  }
  catalogue.GroupTable.back() = group;
  catalogue.SaveGroup(lock, kb.GroupsFile(), catalogue.GroupCount());
  TDeletedRecords::RemoveIf(
      lock, [&record](const TDeletedRecord& other) { return SameDeletion(other, record); });
  return true;
}

bool DeleteCurrentGroup(TKnowledgeBase& kb, TAnswerCheck check) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  TGroupCatalogue& catalogue = kb.Catalogue;
  if (!frontEnd.AskYesNo(
          frontEnd.Tr("Deleting group will also delete all posts in the group, sure?"),
          frontEnd.Tr("Confirmation")) ||
      !frontEnd.AskYesNo(
          frontEnd.TrFormat("Are you sure to delete group: %s ?", {catalogue.GroupName()}),
          frontEnd.Tr("Confirmation"))) {
    return false;
  }
  if (catalogue.IsShareGroup()) {
    frontEnd.ShowError(frontEnd.Tr("This group is for sharing purpose, cannot be deleted."));
    return false;
  }
  if (check == TAnswerCheck::Ask) {
    std::mt19937 random(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> term(1, 50);
    const int a = term(random);
    const int b = term(random);
    std::string answer;
    if (!frontEnd.AskText(frontEnd.Tr("Please answer this question."),
                          frontEnd.Tr("Question: ") + std::to_string(a) + " + " +
                              std::to_string(b) + " = ?        ",
                          answer)) {
      return false;
    }
    if (StrToInt64Def(answer, 0) != a + b) {
      frontEnd.ShowError(frontEnd.Tr("Answer incorrect!"));
      return false;
    }
  }
  {
    const TWriteLock lock = kb.LockForWriting();
    const std::string name = catalogue.GroupName();
    if (!catalogue.ReloadGroups(kb.GroupsFile())) {
      // Another program deleted it meanwhile.
      kb.GroupsChanged();
      kb.SelectGroupByNumber(1);
      return false;
    }
    if (!TrashGroupStorage(kb, lock)) {
      frontEnd.ShowError(frontEnd.Tr("Deleting file or directory failed."));
      return false;
    }
    catalogue.EraseGroupSection(lock, kb.GroupsFile(), name);
    catalogue.RemoveGroup(catalogue.CurrentGroup());
  }
  catalogue.FindSharingGroup();
  kb.GroupsChanged();
  kb.SelectGroupByNumber(1);
  frontEnd.ShowInfo(frontEnd.Tr("Deleted successfully!"));
  return true;
}

bool MakeCurrentGroupSharing(TKnowledgeBase& kb) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  TGroupCatalogue& catalogue = kb.Catalogue;
  if (!catalogue.HasCurrentGroup() || catalogue.IsParkedGroup() || catalogue.IsSysGroup()) {
    frontEnd.ShowError(frontEnd.Tr("Can not do this to this group."));
    return false;
  }
  const std::string name = catalogue.GroupName();
  if (catalogue.IsShareGroup()) {
    frontEnd.ShowInfo(frontEnd.TrFormat("The group %s receives the shared posts already.", {name}));
    return false;
  }
  if (!frontEnd.AskYesNo(
          frontEnd.TrFormat("Download the shared posts into the group %s? It becomes read-only: "
                            "its posts can be read and shared, not changed.",
                            {name}),
          frontEnd.Tr("Confirmation"))) {
    return false;
  }
  int number = 0;
  {
    const TWriteLock lock = kb.LockForWriting();
    catalogue.ReloadGroups(kb.GroupsFile());
    for (int n = 1; n <= catalogue.GroupCount(); ++n) {
      TUserCategory& group = catalogue.GroupTable[static_cast<size_t>(n - 1)];
      const bool target = number == 0 && group.Name == name;
      if (target)
        number = n;
      if (target == IsSharingCategory(group))
        continue;
      group.Category = target ? "Share" : "";
      catalogue.SaveGroup(lock, kb.GroupsFile(), n);
    }
  }
  catalogue.FindSharingGroup();
  kb.GroupsChanged();
  if (number > 0)
    kb.SelectGroupByNumber(number);
  return number > 0;
}

}  // namespace brindle
