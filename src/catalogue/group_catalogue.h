// The group catalogue: the table of groups read from and written to the groups file, the
// current group with its derived folder and library paths, and the kind tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/file_stamp.h"
#include "util/sizes.h"

namespace brindle {

class TFrontEnd;
class TWriteLock;

// One group, as the groups file keeps it (the section name is the group's name).
struct TUserCategory {
  std::string Name;
  std::string Folder;  // full, or relative to the program folder; "\" accepted
  std::string BasePage;
  std::string BaseLink;
  std::string BasePath;
  std::string Category;    // "Sys", "Share" (any case) or anything else
  std::string Packed;      // "On" (any case) when parked
  std::string PackedFile;  // library name or path without extension; empty: last part of Folder
  std::string bbsFormID;   // read; written back only when the file is written anew
  // The language its posts' code is coloured in ("" none), key kCodeLanguageKey.
  std::string CodeLanguage = {};
  bool operator==(const TUserCategory&) const = default;
};

// Whether the group's category is "Share" (ASCII case ignored): the group shared posts go to.
bool IsSharingCategory(const TUserCategory& group);

inline constexpr int kMaxGroups = 100;
// The key of a group's section that names its code language (other installations ignore it).
inline constexpr std::string_view kCodeLanguageKey = "CodeLanguage";

// Where a group keeps its posts: its folder and its library pair.
struct TGroupPaths {
  std::string Folder;        // full path, ending in "/"
  std::string LibIndexPath;  // ".Idx"
  std::string LibDataPath;   // ".Lib"
  bool Parked = false;
};

class TGroupCatalogue {
 public:
  // --- The table (group numbers count from 1) ---

  int GroupCount() const { return static_cast<int>(GroupTable.size()); }
  // REQUIRES: 1 <= number <= GroupCount().
  const TUserCategory& Group(int number) const { return GroupTable[ToSize(number - 1)]; }

  // Fills the table from `file`: one group per section, in file order, at most kMaxGroups.
  // Further sections are not loaded (HiddenGroupCount) and stay in the file, byte for byte,
  // through every write. A missing file gives no groups.
  void LoadGroups(const std::string& file);
  // Loads the table again from `file` as another program may have left it, keeping the
  // current group by its name: false, with no group current, when that group is gone.
  bool ReloadGroups(const std::string& file);
  // Whether `file` is no longer the one this table was last loaded from or written to.
  bool GroupsFileChanged(const std::string& file) const;
  // The sections of the file past kMaxGroups, which the table does not hold.
  int HiddenGroupCount() const { return hiddenGroups_; }

  // --- Writing the groups file: each is made while the caller holds the write lock, over
  // the file as it is then (load the table again first); every line it does not change
  // stays. Throw EFileError when the file cannot be written. ---

  // Writes the seven keys of group `number` (and its CodeLanguage, when it has one or had one)
  // into its section, adding the section at the end
  // of the file when missing. REQUIRES: 1 <= number <= GroupCount().
  void SaveGroup(const TWriteLock& lock, const std::string& file, int number);
  // Removes the section of the group named `name` with all its lines, and the file's other
  // sections of that name (ASCII case ignored), which would otherwise come back as the group.
  void EraseGroupSection(const TWriteLock& lock, const std::string& file, const std::string& name);

  // Appends a group with `name` and `folder` to the table. At kMaxGroups shows the limit
  // message through `frontEnd` and returns false.
  bool AddGroup(const std::string& name, const std::string& folder, TFrontEnd& frontEnd);
  // Removes group `number`; later groups move down one place. False when out of range.
  bool RemoveGroup(int number);
  // Whether `name` (trimmed, ASCII case ignored) or `folder` (as a full path with a
  // trailing "/", ASCII case ignored) is taken by a group.
  bool GroupExists(const std::string& name, const std::string& folder) const;
  // Parked: Packed := "On"; PackedFile := the library's base name, or kept when it names a
  // path, so that the next selection finds the pair where it was written.
  void MarkGroupParked(int number);

  // SharingGroup := the first group whose Category is "share" (any case); 0 when none.
  void FindSharingGroup();
  int SharingGroup() const { return sharingGroup_; }
  // The sharing group's folder with a trailing "/". REQUIRES: SharingGroup() != 0.
  std::string SharingGroupFolder() const;

  // The paths of group `number` as a selection derives them (nothing is created).
  // REQUIRES: 1 <= number <= GroupCount().
  TGroupPaths PathsOf(int number) const;
  // The folders of the groups that are not parked (PathsOf), in table order.
  std::vector<std::string> FolderGroupFolders() const;

  // --- The current group ---

  // Makes group `number` current and derives its paths; a folder group's folder is
  // created. Returns false, leaving the current group as it was, for a number out of range
  // and for a group whose Folder is empty (an error message names the group). When the
  // folder cannot be created, shows the message and asks `frontEnd` to end the program,
  // and the group is still current.
  bool SelectGroup(int number, TFrontEnd& frontEnd);
  // No group is current any more (the catalogue became empty).
  void ClearSelection();

  // The group number; before any selection the saved number from Setting.ini (1 by
  // default). Only a successful SelectGroup makes it the number of a current group.
  int32_t CurrentGroup() const { return currentGroup_; }
  void SetCurrentGroup(int32_t number) { currentGroup_ = number; }
  // True once a group has been selected (and not cleared).
  bool HasCurrentGroup() const { return selected_; }

  const std::string& GroupName() const { return groupName_; }
  // Full path of the current group's folder, ending in "/"; empty when none is current.
  const std::string& GroupFolder() const { return groupFolder_; }
  const std::string& GroupBasePage() const { return groupBasePage_; }
  const std::string& GroupLibIndexPath() const { return libIndexPath_; }  // ".Idx"
  const std::string& GroupLibDataPath() const { return libDataPath_; }    // ".Lib"

  // The default folder of group libraries, ending in "/" (set at start-up).
  const std::string& PackedLibsDir() const { return packedLibsDir_; }
  void SetPackedLibsDir(const std::string& dir) { packedLibsDir_ = dir; }

  // Kind tests on the current group; each is true when CurrentGroup() is not a group.
  bool IsSysGroup() const;
  bool IsShareGroup() const;
  bool IsParkedGroup() const;
  bool IsReadOnlyGroup() const;

  std::vector<TUserCategory> GroupTable;  // GroupCount() records, in file order

 private:
  // The current group's record, or nullptr when CurrentGroup() is not a group.
  const TUserCategory* CurrentRecord() const;

  // The groups file as the table last read or wrote it.
  void StampGroupsFile(const std::string& file);

  int32_t currentGroup_ = 1;
  bool selected_ = false;
  int hiddenGroups_ = 0;
  TPinnedStamp groupsStamp_;
  int sharingGroup_ = 0;
  std::string groupName_;
  std::string groupFolder_;
  std::string groupBasePage_;
  std::string libIndexPath_;
  std::string libDataPath_;
  std::string packedLibsDir_;
};

}  // namespace brindle
