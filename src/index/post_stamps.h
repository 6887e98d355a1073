// The stamps (size, modification and change times, inode) of post files, as the search
// index compares them to notice posts changed by other programs.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index/index_store.h"

namespace brindle {

// Every regular file named "NAME.txt" in `folder` (ending in "/"): NAME and its stamp, sorted
// by NAME (byte order); one directory read and one stat per file. Symbolic links count as
// the files they point to. nullopt when the folder cannot be read. `indirect`, when given,
// gets the NAMEs whose entries are not known to be plain files (symbolic links, and entries
// of a file system that does not tell), whatever they lead to: a change of what such an entry
// leads to is no change of the folder.
std::optional<TNamedStamps> ReadFolderStamps(const std::string& folder,
                                             std::vector<std::string>* indirect = nullptr);

// The stamp of one file; nullopt when it is missing or not a regular file.
std::optional<TPostStamp> ReadFileStamp(const std::string& path);

// A stamp taken so soon after the file's last change that a further change within the same
// clock tick could leave it equal: it is kept as never equal, so the post is read again.
TPostStamp SettledStamp(const TPostStamp& stamp);

}  // namespace brindle
