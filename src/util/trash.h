// The desktop's trash, as the freedesktop.org trash specification describes it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brindle {

// A file or folder in the user's home trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash): Trash/files/<Name>, described by Trash/info/<Name>.trashinfo.
struct TTrashEntry {
  std::string Name;          // the entry's name in Trash/files; never holds "/"
  std::string OriginalPath;  // the absolute path it was deleted from, as its info records it
  std::string DeletionDate;  // "YYYY-MM-DDThh:mm:ss" in local time, as its info records it
  bool operator==(const TTrashEntry&) const = default;
};

// Called once the entry's name is chosen, before its info is written and anything moves, so
// that a kill at any point leaves no info of this program's that its caller was not told of.
// When another program takes the name meanwhile, it is called again with the next free name,
// which replaces the one before. When it throws, nothing is written to the trash and the
// exception passes on.
using TBeforeTrashMove = std::function<void(const TTrashEntry&)>;

// Moves a file or folder (with its contents; a symbolic link itself) into the home trash: the
// entry goes to Trash/files under a free name and its info records its original path and the
// deletion time, so a desktop can restore it. Across file systems the entry is copied and the
// original removed. Returns the entry; nullopt, leaving things as they were, when `path` does
// not exist or cannot be moved.
std::optional<TTrashEntry> MoveToDesktopTrash(const std::string& path,
                                              const TBeforeTrashMove& beforeMove = {});

// The entry `name` as the trash holds it now: nullopt unless both its file (or folder) and a
// readable info are there, and for a name that cannot be an entry's ("", ".", "..", "/").
std::optional<TTrashEntry> DesktopTrashEntry(const std::string& name);
// The bytes of the entry `name` (a folder's: of every file in it); 0 when it is not there.
int64_t DesktopTrashEntrySize(const std::string& name);
// Moves the entry `name` back to `path`, which must not exist yet, and removes its info.
// False, with the entry left in the trash, when it cannot.
bool RestoreFromDesktopTrash(const std::string& name, const std::string& path);
// Removes the entry `name` and its info for good. False when something of it stays.
bool EraseFromDesktopTrash(const std::string& name);
// The info of `entry` whose file never reached the trash (a move killed after its info was
// written, or while it was written): removed when the trash holds no file of that name and
// the info is the one `entry` describes, or the start of the one this program writes for it.
// True when it removed one.
bool ForgetUnmovedDesktopTrashEntry(const TTrashEntry& entry);

}  // namespace brindle
