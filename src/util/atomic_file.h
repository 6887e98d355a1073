// Replacing a file's contents so that a failure never leaves it empty or half written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

// Writes data to a temporary file in the target's folder, syncs it to disk, gives it the
// permission bits (and, where allowed, the owner) of the file it replaces (a new file gets the
// usual 0666 less the umask) and renames it over path. A symbolic link at path is followed: the
// file it points to is replaced. Returns false on any failure, with errno
// telling why; the old file is then untouched and no temporary file is left.
bool ReplaceFileContents(const std::string& path, std::string_view data);

// Syncs every file `from` of `moves` to disk, then renames each to its `to` (replacing a file
// there), in order, so that no `to` is ever seen half written. Returns the empty string, or
// the path that could not be written, with errno telling why: the moves stop there, the
// files not yet moved stay where they were.
std::string MoveFilesInPlace(const std::vector<std::pair<std::string, std::string>>& moves);

// The process that made `fileName` as a temporary file ("NAME.tmp~PID-TAG": ReplaceFileContents
// tags its files with a count, other writers with a word of their own); 0 for any other name.
long TemporaryFileWriter(std::string_view fileName);

// Removes the temporary files (TemporaryFileWriter) in `folder` (ending in "/") whose writer
// no longer runs: a writer killed midway leaves its temporary file behind. A live writer's
// file is never touched. Returns how many were removed; a missing folder has none.
int RemoveTemporaryFilesOfEndedWriters(const std::string& folder);

}  // namespace brindle
