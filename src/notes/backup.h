// Backups of a knowledge base: a .tar.gz archive (libarchive) of the user's files only, the
// groups file, Setting.ini, the sharing lists and records, a keyword dictionary of its own,
// the PackedLibs folder and every group's folder and library pair that lie inside the
// knowledge base folder; never caches, the lock file, a journal or temporary files. A backup
// is taken under the write lock, so no writer changes a file while it is read.
//
// A restore writes into a new or empty folder only, never over a knowledge base; it reads the
// whole archive first and refuses it, writing nothing, when any entry's path is absolute,
// holds "..", or is anything but a regular file or a folder, or when the archive is damaged
// or holds no groups file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "import/folder_import.h"

namespace brindle {

class TKnowledgeBase;
class TFrontEnd;

struct TBackupCounts {
  bool Refused = false;  // nothing was written (the log says why)
  int Files = 0;
  int64_t Bytes = 0;
  bool Stopped = false;  // a stopped backup leaves no archive
};

// Writes the backup of `kb` to `archivePath`, replacing it only once it is whole, as the
// knowledge base's long operation. The log names each group left out (its folder or library
// lies outside the knowledge base folder) and ends in a summary. Throws EFileError when the
// archive cannot be written. Nothing while another long operation runs.
std::optional<TBackupCounts> BackUpKnowledgeBase(TKnowledgeBase& kb, const std::string& archivePath,
                                                 TImportLog& log);

// Restores the backup `archivePath` into `destination` (a new or empty folder).
TBackupCounts RestoreBackup(const std::string& archivePath, const std::string& destination,
                            TFrontEnd& frontEnd, TImportLog& log);

// Whether `path` (an archive entry's name) may be written below a folder: relative, no ".."
// or empty part, no NUL, no control bytes.
bool IsSafeArchivePath(const std::string& path);

}  // namespace brindle
