// The desktop's trash, as the freedesktop.org trash specification describes it.
#pragma once

#include <string>

namespace brindle {

// Moves a file or folder (with its contents; a symbolic link itself) into the user's home
// trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash): the entry goes to
// Trash/files under a free name and a Trash/info/<name>.trashinfo records its original
// path and the deletion time, so a desktop can restore it. Across file systems the entry
// is copied and the original removed. Returns false, leaving things as they were, when
// `path` does not exist or cannot be moved.
bool MoveToDesktopTrash(const std::string& path);

}  // namespace brindle
