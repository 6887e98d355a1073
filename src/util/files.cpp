/*
 * Handles paths, whole-file reads and writes and folder listings through system calls, keeping no
 * state between calls. The functions that split a path convert it with NativePath first, so they
 * need to look only for "/". Both ways of reading share one checked routine, and the plain one
 * drops the errno it reports. A write follows a fixed order: the owner's write permission is
 * ensured, the contents are replaced, the old mode is put back, and only then is a failed
 * replacement thrown.
 */
#include "util/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "util/atomic_file.h"
#include "util/codepage.h"
#include "util/strtools.h"
#include "util/translate_engine.h"
#include "util/unique_fd.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// Closes the folder handle on each way out of a listing; unique_ptr does not call it for the null
// of a failed opendir.
struct TDirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

// --- Paths -------------------------------------------------------------------------------

std::string NativePath(std::string_view path) {
  std::string result(path);
  // Without double-byte characters a 0x5C byte cannot be half of something else, so each byte is
  // tested alone.
  if (!IsDoubleByteCodePage()) {
    for (char& c : result) {
      if (c == '\\')
        c = '/';
    }
    return result;
  }
  // A trail byte may be 0x5C and is part of its character.
  for (size_t i = 0; i < result.size(); i += CharLength(result, i)) {
    if (result[i] == '\\')
      result[i] = '/';
  }
  return result;
}

bool IsFullPath(std::string_view path) {
  return !path.empty() && (path.front() == '/' || path.front() == '\\');
}

bool HasColon(std::string_view s) {
  return s.find(':') != std::string_view::npos;
}

// stat follows links, so a link whose target is gone counts as missing.
bool PathExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithTrailingSlash(std::string_view path) {
  std::string result = NativePath(path);
  if (!result.empty() && result.back() != '/')
    result += '/';
  return result;
}

std::string WithoutTrailingSlash(std::string_view path) {
  std::string result = NativePath(path);
  if (!result.empty() && result.back() == '/')
    result.pop_back();
  return result;
}

std::string ExtractFileName(std::string_view path) {
  const std::string native = NativePath(path);
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

std::string ExtractFilePath(std::string_view path) {
  const std::string native = NativePath(path);
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
}

// Works on the last component, so the dot in "/kb/a.b/notes" is no extension, while a name such as
// ".profile" is all extension.
std::string ExtractFileExt(std::string_view path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const std::string native = NativePath(path);
  const std::string oldExt = ExtractFileExt(native);
  // The extension is a suffix of the native path, so cutting its length off the end leaves the
  // folders alone even when they contain dots.
  return native.substr(0, native.size() - oldExt.size()) + std::string(ext);
}

// --- Whole files -------------------------------------------------------------------------

TFileRead ReadFileChecked(const std::string& fileName, bool fromEnd, int64_t maxLen) {
  TFileRead read;
  // Not blocking: opening a pipe for reading would wait for a writer.
  TUniqueFd file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.Valid()) {
    read.Error = errno;
    return read;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    read.Error = errno;
    return read;
  }
  if (!S_ISREG(info.st_mode)) {
    read.Error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return read;
  }
  const int64_t size = info.st_size;
  if (size <= 0)
    return read;
  if (maxLen <= 0 || maxLen > size)
    maxLen = size;
  // For a 100-byte file and maxLen 30, reading from the end starts at offset 70.
  const int64_t start = fromEnd ? size - maxLen : 0;

  // Up to 50 MiB in one read; beyond that in 64 KiB pieces.
  constexpr int64_t kOnePieceLimit = 52428800;
  constexpr int64_t kBlockSize = 65536;
  const int64_t piece = maxLen <= kOnePieceLimit ? maxLen : kBlockSize;
  // Running out of memory is turned into an error code, which keeps the function free of
  // exceptions here.
  try {
    read.Bytes.resize(static_cast<size_t>(maxLen));
  } catch (const std::exception&) {
    read.Error = ENOMEM;
    return read;
  }
  int64_t got = 0;
  while (got < maxLen) {
    // The explicit offset makes a retry after EINTR, or the next piece after a short read,
    // continue exactly behind the bytes already received.
    const ssize_t n = ::pread(file.Get(), read.Bytes.data() + got,
                              static_cast<size_t>(std::min(piece, maxLen - got)), start + got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      read.Error = errno;
    if (n <= 0)
      break;  // an error, or another program shortened the file meanwhile
    got += n;
  }
  // Cuts off the zero bytes that resize put where nothing was read.
  read.Bytes.resize(static_cast<size_t>(got));
  return read;
}

std::string ReadFileStr(const std::string& fileName, bool fromEnd, int64_t maxLen) {
  return ReadFileChecked(fileName, fromEnd, maxLen).Bytes;
}

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

bool WriteFileStr(std::string_view data, const std::string& fileName) {
  const int oldMode = ResetFileAttr(fileName);
  // Cleared so that a failure that sets no errno is reported as 0, unknown, and not with a
  // leftover value.
  errno = 0;
  const bool written = ReplaceFileContents(fileName, data);
  // Saved before SetFileAttr, whose own system calls may overwrite errno.
  const int error = errno;
  SetFileAttr(fileName, oldMode);
  if (!written)
    throw EFileError(FixedText("Writing file error!"), fileName, error);
  return true;
}

int ResetFileAttr(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0)
    return kPlainFileMode;
  // The mask keeps the set-user, set-group and sticky bits along with the nine permission bits, so
  // they are put back too.
  const int oldMode = static_cast<int>(info.st_mode & 07777);
  // Only a missing owner write bit leads to a chmod: mode 0444 becomes 0644 while 0444 is returned
  // for the later restore.
  if ((info.st_mode & S_IWUSR) == 0 &&
      ::chmod(fileName.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0) {
    throw EFileError(FixedText("ResetFileAttr: Can not write file!"), fileName, errno);
  }
  return oldMode;
}

bool SetFileAttr(const std::string& fileName, int mode) {
  if (mode == kPlainFileMode)
    return true;
  // A chmod that changes nothing still changes the file's change time, which tells others
  // (the post window's guard) that the file changed.
  struct stat info {};
  if (::stat(fileName.c_str(), &info) == 0 && static_cast<int>(info.st_mode & 07777) == mode)
    return true;
  return ::chmod(fileName.c_str(), static_cast<mode_t>(mode)) == 0;
}

int64_t GetFileSize64(const std::string& fileName) {
  TUniqueFd file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0)
    return -1;
  return info.st_size;
}

// --- Folders -----------------------------------------------------------------------------

bool MakeDirPath(std::string_view dir) {
  const std::string path = WithoutTrailingSlash(dir);
  if (path.empty() || FolderExists(path))
    return true;
  std::error_code error;
  fs::create_directories(path, error);
  // The result is judged by whether the folder is there, so one that another program created
  // meanwhile counts as success.
  return FolderExists(path);
}

std::string FindFileIgnoringCase(const std::string& folder, std::string_view name) {
  std::string exact = folder + std::string(name);
  if (PathExists(exact))
    return exact;
  std::optional<std::string> found;
  const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
  while (dir) {
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr)
      break;
    const std::string_view entry = item->d_name;
    // readdir gives names in no fixed order; keeping the smallest makes the choice repeatable. For
    // "index.txt", "INDEX.TXT" wins over "Index.txt". The name is copied because the entry's
    // storage may be reused by the next readdir.
    if (EqualNoCase(entry, name) && (!found || entry < *found))
      found = std::string(entry);
  }
  return found ? folder + *found : exact;
}

int FindFiles(std::string_view mask, unsigned kinds,
              const std::function<bool(const std::string&, const TFileEntry&)>& found) {
  const std::string folder = ExtractFilePath(mask);
  std::string pattern = ExtractFileName(mask);
  if (pattern == "*.*")
    pattern = "*";
  const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir)
    return 0;
  int reported = 0;
  while (const dirent* item = ::readdir(dir.get())) {
    TFileEntry entry;
    entry.name = item->d_name;
    if (!WildMatch(pattern, entry.name))
      continue;
    struct stat info {};
    // lstat describes a link itself, so a link to a folder is listed as a file. An entry removed
    // since readdir returned it is skipped.
    if (::lstat((folder + entry.name).c_str(), &info) != 0)
      continue;
    entry.size = S_ISDIR(info.st_mode) ? 0 : info.st_size;
    entry.modified = info.st_mtime;
    entry.kinds = S_ISDIR(info.st_mode) ? kFileFolder : kFileNormal;
    if (entry.name.front() == '.')
      entry.kinds |= kFileHidden;
    if ((info.st_mode & S_IWUSR) == 0)
      entry.kinds |= kFileReadOnly;
    // A hidden folder carries 16 + 2 = 18 and needs both bits in `kinds`. A read-only file carries
    // 32 + 1 = 33, so asking for kFileReadOnly alone does not list it.
    if (entry.kinds != kFileNormal && (entry.kinds & ~kinds) != 0)
      continue;
    // Counted before the call, so the entry at which `found` stops the listing is included.
    ++reported;
    if (!found(folder, entry))
      break;
  }
  return reported;
}

bool IsEmptyOrMissingFolder(const std::string& folder) {
  if (!PathExists(folder))
    return true;
  if (!FolderExists(folder))
    return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  // A folder that cannot be opened must not pass for empty, since its contents are unknown.
  if (!dir)
    return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // These two entries stand for the folder and its parent and do not count as contents.
    if (name != "." && name != "..")
      return false;
  }
  return true;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  // The kernel checks for the target and renames in one step, leaving no gap in which another
  // program could create `to`.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // Only these two codes can mean that the flag or the call is unsupported; others, such as EEXIST
  // for a taken name, are final and stay in errno for the caller.
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0)
    return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace brindle
