// Paths beside the program, whole-file reads and writes, folders.
//
// Stored paths may come from Windows installations and use "\" as separator; every function
// here that takes a path or name accepts "\" as well as "/" (NativePath converts, leaving the
// trail bytes of double-byte characters alone) and returns native "/" paths. A full path
// begins with "/". Folder paths that are to be joined with a name end with "/".
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/program_folder.h"

namespace brindle {

// A file write or permission change failed ("Writing file error!",
// "ResetFileAttr: Can not write file!"). The message is a fixed text, translated where it is
// shown (error_text.h). SystemError() is the errno value of the failed step, 0 when unknown.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  EFileError(const std::string& message, std::string path, int systemError = 0)
      : std::runtime_error(message), path_(std::move(path)), systemError_(systemError) {}
  // The file the failed write was for; empty when not known.
  const std::string& Path() const { return path_; }
  int SystemError() const { return systemError_; }

 private:
  std::string path_;
  int systemError_ = 0;
};

// Makes a write past the file-size limit (`ulimit -f`) fail like any other write instead of
// ending the program, so that the failed write reports its file. Called once at start-up.
void IgnoreFileSizeSignal();

// --- Paths -------------------------------------------------------------------------------

// `path` with every "\" separator turned into "/" (a "\" that is the second byte of a
// double-byte character of the code page is kept).
std::string NativePath(std::string_view path);

// True when `path` begins with "/" (or "\").
bool IsFullPath(std::string_view path);
// True when `s` contains ":".
bool HasColon(std::string_view s);
// True when a file or folder of that name exists.
bool PathExists(const std::string& path);
// True when `path` is an existing folder.
bool FolderExists(const std::string& path);

// `path` ending in exactly one more "/" unless it already ends in one; "" stays "".
std::string WithTrailingSlash(std::string_view path);
// `path` without one trailing "/".
std::string WithoutTrailingSlash(std::string_view path);

// The last path component.
std::string ExtractFileName(std::string_view path);
// Everything up to and including the last "/" ("" when there is none).
std::string ExtractFilePath(std::string_view path);
// The extension of the last path component, from its last "." on (dot included); "" when
// it has none.
std::string ExtractFileExt(std::string_view path);
// `path` with the extension of its last component replaced by `ext` (which includes its
// dot); appended when there is none.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// --- Whole files -------------------------------------------------------------------------

// Reads a file. Missing, unreadable, empty files and folders give "". `maxLen` <= 0 or
// beyond the size means the whole file; `fromEnd` reads the last `maxLen` bytes. Never
// throws; on a read error the result is what was read so far.
std::string ReadFileStr(const std::string& fileName, bool fromEnd = false, int64_t maxLen = -1);

// What reading a file found.
struct TFileRead {
  std::string Bytes;
  // 0, or the errno of the step that failed: ENOENT or ENOTDIR when there is no such file,
  // EISDIR for a folder, EINVAL for anything but a regular file, any other for a file that is
  // there but cannot be read (Bytes then holds what was read before the error).
  int Error = 0;
};

// Reads a file as ReadFileStr does, and tells why nothing (or not all) was read. Never waits
// for a pipe or a device standing where the file should be.
TFileRead ReadFileChecked(const std::string& fileName, bool fromEnd = false, int64_t maxLen = -1);

// Writes `data` as the whole file. ResetFileAttr first (its error propagates), then
// ReplaceFileContents (atomic_file.h), then the old permission bits are put back. Throws
// EFileError "Writing file error!" (with the system's errno) when the file could not be
// written; the old file is then intact and, unless its bits had to be changed for the write,
// untouched: its stamp (file_stamp.h) is what it was. Returns true.
bool WriteFileStr(std::string_view data, const std::string& fileName);

// Returned by ResetFileAttr for a missing file: there are no permission bits to put back,
// and SetFileAttr leaves the file's mode alone.
inline constexpr int kPlainFileMode = -1;

// Makes an existing file writable by its owner and returns its old permission bits; a
// missing file gives kPlainFileMode and changes nothing. Throws EFileError
// "ResetFileAttr: Can not write file!" when the bits cannot be changed.
int ResetFileAttr(const std::string& fileName);
// Puts back permission bits returned by ResetFileAttr; false when that failed. A file that
// has them still is left alone (its change time too).
bool SetFileAttr(const std::string& fileName, int mode);

// The size of a file, or -1 when it cannot be opened for reading.
int64_t GetFileSize64(const std::string& fileName);

// The path of the file `name` in `folder` (ending in "/") found without regard to ASCII letter
// case, as a folder copied from Windows may spell it: the exact name when it exists, else the
// first name in byte order that differs only in letter case; `folder` + `name` when there is
// none.
std::string FindFileIgnoringCase(const std::string& folder, std::string_view name);

// --- Folders -----------------------------------------------------------------------------

// Creates a folder and its missing parents. "" and an existing folder are success. Never
// throws.
bool MakeDirPath(std::string_view dir);
// Whether `folder` does not exist, or is a folder that holds nothing. False for a file and
// for a folder that cannot be read.
bool IsEmptyOrMissingFolder(const std::string& folder);
// Renames `from` to `to` unless `to` exists (also when it appears meanwhile): false then, and
// on any other failure (errno tells).
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// Kinds of directory entries for FindFiles.
enum TFileKind : unsigned {
  kFileReadOnly = 1,  // not writable by its owner
  kFileHidden = 2,    // the name begins with "."
  kFileFolder = 16,
  kFileNormal = 32,  // any other file
};

struct TFileEntry {
  std::string name;
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
  unsigned kinds = 0;    // TFileKind bits
};

// Lists the entries of a folder that match a wildcard mask (a folder path, then a name
// pattern with "*" and "?", letters compared without case; "*.*" matches every name). An
// entry is reported when all its kind bits lie in `kinds`, a plain file (just kFileNormal)
// always; "." and ".." count as hidden folders. `found` receives the folder part of the mask (up to
// and including its last "/") and the entry; it returns false to stop the listing. Returns the
// number of entries reported. A missing folder gives 0. Never throws.
int FindFiles(std::string_view mask, unsigned kinds,
              const std::function<bool(const std::string& folder, const TFileEntry& entry)>& found);

}  // namespace brindle
