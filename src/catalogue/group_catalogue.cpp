/*
 * Loads the sections of the groups file into a table, writes single groups back, and derives the
 * folder and library paths of a group. Two kinds of state live side by side: GroupTable, addressed
 * by numbers from 1, and a copy of the selected group's name and paths, which SelectGroup fills.
 * Adding, removing and parking change just the table; SaveGroup and EraseGroupSection carry
 * changes to the file and renew the stamp that GroupsFileChanged compares. Loading and removing
 * can shift the numbers, so the selection and FindSharingGroup have to be renewed afterwards.
 */
#include "catalogue/group_catalogue.h"

#include "catalogue/topic_entry.h"
#include "util/codepage.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/inifile.h"
#include "util/sizes.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// "配置文件有错，不能创建目录: " in GBK: the configuration is wrong, cannot create the folder.
constexpr const char* kFolderFailedMessage =
    "\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xd3\xd0\xb4\xed\xa3\xac\xb2\xbb\xc4\xdc\xb4\xb4\xbd\xa8"
    "\xc4\xbf\xc2\xbc: ";

bool SameText(std::string_view a, std::string_view b) {
  return SamePostName(a, b);
}

// A group folder as GroupExists compares it: a full path with one trailing "/".
std::string FolderKey(std::string_view folder) {
  // With the slash added, "notes" and "notes/" give the same key.
  return WithTrailingSlash(ProgramPath(folder));
}

}  // namespace

bool IsSharingCategory(const TUserCategory& group) {
  return SameText(group.Category, "Share");
}

void TGroupCatalogue::LoadGroups(const std::string& file) {
  // References obtained from Group() are invalid from here on.
  GroupTable.clear();
  hiddenGroups_ = 0;
  // Stamped before the read: if another program writes the file in between, the older stamp no
  // longer matches and the change is still noticed.
  StampGroupsFile(file);
  if (!PathExists(file))
    return;
  const TIniFile ini(file);
  for (const std::string& section : ini.ReadSections()) {
    if (GroupCount() == kMaxGroups) {
      // With 103 sections the table takes 100 and this counts 3.
      ++hiddenGroups_;
      continue;
    }
    auto read = [&](std::string_view key) { return ini.ReadString(section, key, ""); };
    // The values are matched to the members of TUserCategory by position, so a member added there
    // in the middle has to be added here at the same place.
    GroupTable.push_back({section, read("Folder"), read("BasePage"), read("BaseLink"),
                          read("BasePath"), read("Category"), read("Packed"), read("PackedFile"),
                          read("bbsFormID"), read(kCodeLanguageKey)});
  }
}

namespace {

// The seven keys every group has in the groups file, in their order.
void WriteGroupKeys(TIniFile& ini, const TUserCategory& group) {
  // bbsFormID is loaded but not written here, so its line in the section stays as it was.
  ini.WriteString(group.Name, "Folder", group.Folder);
  ini.WriteString(group.Name, "BasePage", group.BasePage);
  ini.WriteString(group.Name, "BaseLink", group.BaseLink);
  ini.WriteString(group.Name, "BasePath", group.BasePath);
  ini.WriteString(group.Name, "Category", group.Category);
  ini.WriteString(group.Name, "Packed", group.Packed);
  ini.WriteString(group.Name, "PackedFile", group.PackedFile);
  // A key of this installation's own, written only when there is a choice to keep.
  if (!group.CodeLanguage.empty() || ini.ValueExists(group.Name, kCodeLanguageKey))
    ini.WriteString(group.Name, kCodeLanguageKey, group.CodeLanguage);
}

}  // namespace

void TGroupCatalogue::StampGroupsFile(const std::string& file) {
  groupsStamp_ = TPinnedStamp(file);
}

bool TGroupCatalogue::GroupsFileChanged(const std::string& file) const {
  return !groupsStamp_.Matches(file);
}

bool TGroupCatalogue::ReloadGroups(const std::string& file) {
  const std::string current = selected_ ? groupName_ : std::string();
  LoadGroups(file);
  // With nothing selected, the number may be the saved one waiting for the first selection, so it
  // is left alone.
  if (!selected_)
    return true;
  for (int number = 1; number <= GroupCount(); ++number) {
    if (Group(number).Name == current) {
      // The number follows the group: if a section ahead of it was removed, 5 becomes 4. The
      // copied name and paths stay as the last selection derived them.
      currentGroup_ = number;
      return true;
    }
  }
  ClearSelection();
  return false;
}

void TGroupCatalogue::SaveGroup(const TWriteLock&, const std::string& file, int number) {
  TIniFile ini(file);
  WriteGroupKeys(ini, Group(number));
  ini.Save();
  // Stamped after the save, so that this write is not taken for another program's.
  StampGroupsFile(file);
}

void TGroupCatalogue::EraseGroupSection(const TWriteLock&, const std::string& file,
                                        const std::string& name) {
  TIniFile ini(file);
  while (ini.SectionExists(name))
    ini.EraseSection(name);
  ini.Save();
  StampGroupsFile(file);
}

bool TGroupCatalogue::AddGroup(const std::string& name, const std::string& folder,
                               TFrontEnd& frontEnd) {
  // A load that left sections hidden has filled the table, so no group is added past them.
  if (GroupCount() >= kMaxGroups) {
    // The number of groups has reached its limit.
    frontEnd.ShowError(frontEnd.Tr(FromUtf8("分类个数已经到上限，不能再增加了!")));
    return false;
  }
  TUserCategory group;
  group.Name = name;
  group.Folder = folder;
  GroupTable.push_back(std::move(group));
  return true;
}

bool TGroupCatalogue::RemoveGroup(int number) {
  if (number < 1 || number > GroupCount())
    return false;
  // The current and sharing numbers are not adjusted here; the caller has to select a group and
  // run FindSharingGroup afterwards.
  GroupTable.erase(GroupTable.begin() + (number - 1));
  return true;
}

bool TGroupCatalogue::GroupExists(const std::string& name, const std::string& folder) const {
  const std::string wantedFolder = FolderKey(folder);
  const std::string wantedName = Trim(name);
  for (const TUserCategory& group : GroupTable) {
    if (SameText(FolderKey(Trim(group.Folder)), wantedFolder) ||
        SameText(Trim(group.Name), wantedName)) {
      return true;
    }
  }
  return false;
}

void TGroupCatalogue::MarkGroupParked(int number) {
  if (number < 1 || number > GroupCount())
    return;
  TUserCategory& group = GroupTable[ToSize(number - 1)];
  // A PackedFile naming a path already leads the next selection to the pair written there.
  if (Trim(group.PackedFile).find_first_of("/\\:") == std::string::npos) {
    // The name is taken from the selected group's library path, so `number` has to be the current
    // group. A path ending in "notes.Lib" gives "notes", to which PathsOf adds the extensions
    // again.
    const std::string dataFile = ExtractFileName(libDataPath_);
    group.PackedFile = dataFile.substr(0, dataFile.size() - ExtractFileExt(dataFile).size());
  }
  group.Packed = "On";
}

void TGroupCatalogue::FindSharingGroup() {
  // The number is a snapshot of the table; run this again after groups are loaded, added or
  // removed, or their categories change.
  sharingGroup_ = 0;
  for (int number = 1; number <= GroupCount(); ++number) {
    if (IsSharingCategory(Group(number))) {
      sharingGroup_ = number;
      return;
    }
  }
}

std::string TGroupCatalogue::SharingGroupFolder() const {
  return WithTrailingSlash(ProgramPath(Group(sharingGroup_).Folder));
}

bool TGroupCatalogue::SelectGroup(int number, TFrontEnd& frontEnd) {
  if (number < 1 || number > GroupCount())
    return false;
  const TUserCategory& group = Group(number);
  if (Trim(group.Folder).empty()) {
    // An empty Folder would make the program folder the group's folder.
    frontEnd.ShowError(frontEnd.TrFormat(
        "The group \"%s\" has no folder (its Folder key is empty) and cannot be opened.",
        {group.Name}));
    return false;
  }
  // Nothing is changed before this point, so the refusals above leave the previous selection
  // whole.
  currentGroup_ = number;
  selected_ = true;
  groupName_ = group.Name;
  groupBasePage_ = group.BasePage;
  const TGroupPaths paths = PathsOf(number);
  libIndexPath_ = paths.LibIndexPath;
  libDataPath_ = paths.LibDataPath;
  const std::string folder = WithoutTrailingSlash(paths.Folder);
  // A parked group keeps its posts in the library pair, so a missing folder is normal for it and
  // is not made.
  if (!paths.Parked && !FolderExists(folder) && !MakeDirPath(folder)) {
    frontEnd.ShowError(kFolderFailedMessage + folder);
    frontEnd.RequestEnd();
  }
  groupFolder_ = paths.Folder;
  return true;
}

TGroupPaths TGroupCatalogue::PathsOf(int number) const {
  const TUserCategory& group = Group(number);
  // The trailing slash has to go, or ExtractFileName below would find no last part to name the
  // library after.
  const std::string folder = WithoutTrailingSlash(ProgramPath(group.Folder));
  std::string lib = Trim(group.PackedFile);
  if (lib.empty())
    lib = ExtractFileName(folder);
  // For the folder "notes" and an empty PackedFile, the pair is "notes.Idx" and "notes.Lib" in
  // packedLibsDir_. A full path in PackedFile is used where it points.
  if (!IsFullPath(lib))
    lib = packedLibsDir_ + NativePath(lib);
  return {WithTrailingSlash(folder), ChangeFileExt(lib, ".Idx"), ChangeFileExt(lib, ".Lib"),
          SameText(group.Packed, "On")};
}

std::vector<std::string> TGroupCatalogue::FolderGroupFolders() const {
  std::vector<std::string> folders;
  for (int number = 1; number <= GroupCount(); ++number) {
    TGroupPaths paths = PathsOf(number);
    if (!paths.Parked)
      folders.push_back(std::move(paths.Folder));
  }
  return folders;
}

void TGroupCatalogue::ClearSelection() {
  // currentGroup_ keeps its old number, so selected_ is what tells that no group is current;
  // CurrentRecord tests it first.
  selected_ = false;
  groupName_.clear();
  groupFolder_.clear();
  groupBasePage_.clear();
  libIndexPath_.clear();
  libDataPath_.clear();
}

const TUserCategory* TGroupCatalogue::CurrentRecord() const {
  // The number alone proves nothing: it can be set without a selection, and the table can shrink
  // below it. The pointer returned is good until the table changes.
  if (!selected_ || currentGroup_ < 1 || currentGroup_ > GroupCount())
    return nullptr;
  return &Group(currentGroup_);
}

bool TGroupCatalogue::IsSysGroup() const {
  const TUserCategory* group = CurrentRecord();
  return group == nullptr || SameText(group->Category, "Sys");
}

bool TGroupCatalogue::IsShareGroup() const {
  const TUserCategory* group = CurrentRecord();
  return group == nullptr || IsSharingCategory(*group);
}

bool TGroupCatalogue::IsParkedGroup() const {
  const TUserCategory* group = CurrentRecord();
  return group == nullptr || SameText(group->Packed, "On");
}

bool TGroupCatalogue::IsReadOnlyGroup() const {
  // With no current group all three tests answer true, so a caller that checks this before a
  // change is refused then as well.
  return IsSysGroup() || IsShareGroup() || IsParkedGroup();
}

}  // namespace brindle
