#include "util/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "util/files.h"
#include "util/urls.h"
#include "util/user_folders.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

std::string TrashFolder() {
  const std::string dataHome = UserDataHome();
  return dataHome.empty() ? std::string() : dataHome + "Trash/";
}

bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The value of `key` in the info text `info` ("" when it has none).
std::string InfoValue(const std::string& info, const std::string& key) {
  const std::string prefix = key + "=";
  size_t at = 0;
  while (at < info.size()) {
    const size_t end = std::min(info.find('\n', at), info.size());
    std::string line = info.substr(at, end - at);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.starts_with(prefix))
      return line.substr(prefix.size());
    at = end + 1;
  }
  return {};
}

// The path as a URL path: every byte outside the unreserved characters and "/" as %XX.
std::string EscapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      result += c;
    } else {
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 15];
    }
  }
  return result;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The info this program writes for an entry deleted from `originalPath` at `date`.
std::string InfoText(const std::string& originalPath, const std::string& date) {
  return "[Trash Info]\nPath=" + EscapePath(originalPath) + "\nDeletionDate=" + date + "\n";
}

// Whether `name` is free in `trash`: neither an entry nor an info of that name.
bool FreeTrashName(const std::string& trash, const std::string& name) {
  std::error_code error;
  return !fs::exists(fs::symlink_status(trash + "files/" + name, error)) &&
         !fs::exists(fs::symlink_status(trash + "info/" + name + ".trashinfo", error));
}

// What creating an info file exclusively gave.
enum class TInfoWritten { Written, Taken, Failed };

TInfoWritten WriteInfo(const std::string& infoPath, const std::string& info) {
  const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return errno == EEXIST ? TInfoWritten::Taken : TInfoWritten::Failed;
  const bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
  if (::close(fd) != 0 || !written) {
    ::unlink(infoPath.c_str());
    return TInfoWritten::Failed;
  }
  return TInfoWritten::Written;
}

// Chooses a free name in the trash for `baseName` and reserves it by creating its info file
// exclusively, telling `beforeMove` of each name before its info is written (a name another
// program takes meanwhile is told again with the next one). Returns the name, or "" when no
// info file could be created.
std::string ReserveTrashName(const std::string& trash, const std::string& baseName,
                             const std::string& originalPath, const std::string& date,
                             const TBeforeTrashMove& beforeMove) {
  const std::string info = InfoText(originalPath, date);
  const size_t dot = baseName.rfind('.');
  const bool splitExt = dot != std::string::npos && dot > 0;
  const std::string stem = splitExt ? baseName.substr(0, dot) : baseName;
  const std::string ext = splitExt ? baseName.substr(dot) : std::string();
  for (int number = 1; number < 10000; ++number) {
    const std::string name = number == 1 ? baseName : stem + " " + std::to_string(number) + ext;
    if (!FreeTrashName(trash, name))
      continue;
    if (beforeMove)
      beforeMove({name, originalPath, date});
    switch (WriteInfo(trash + "info/" + name + ".trashinfo", info)) {
      case TInfoWritten::Written:
        return name;
      case TInfoWritten::Taken:
        continue;
      case TInfoWritten::Failed:
        return {};
    }
  }
  return {};
}

// Moves `from` to `to`; across file systems copies and removes the original.
bool MoveEntry(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0)
    return true;
  if (errno != EXDEV)
    return false;
  std::error_code error;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) {
    std::error_code ignored;
    fs::remove_all(to, ignored);  // a half copy; the original is untouched
    return false;
  }
  // When the original cannot be removed completely, the full copy stays in the trash.
  fs::remove_all(from, error);
  return !error;
}

}  // namespace

std::optional<TTrashEntry> MoveToDesktopTrash(const std::string& path,
                                              const TBeforeTrashMove& beforeMove) {
  std::error_code error;
  const fs::path native = NativePath(path);
  if (path.empty() || !fs::exists(fs::symlink_status(native, error)))
    return std::nullopt;
  // The entry's own absolute path, without following a link in its last component.
  fs::path absolute = fs::absolute(native, error).lexically_normal();
  if (error)
    return std::nullopt;
  if (absolute.has_parent_path() && !absolute.has_filename())
    absolute = absolute.parent_path();
  const std::string baseName = absolute.filename().string();
  if (baseName.empty() || baseName == "." || baseName == "..")
    return std::nullopt;

  const std::string trash = TrashFolder();
  if (trash.empty())
    return std::nullopt;
  fs::create_directories(ExtractFilePath(WithoutTrailingSlash(trash)), error);
  for (const std::string& folder : {trash, trash + "files", trash + "info"}) {
    ::mkdir(folder.c_str(), 0700);
  }
  if (!FolderExists(trash + "files") || !FolderExists(trash + "info"))
    return std::nullopt;

  const std::string date = DeletionDate();
  // The caller hears of the entry before its info is written: a kill at any point leaves no
  // info that the caller does not know of.
  const std::string name = ReserveTrashName(trash, baseName, absolute.string(), date, beforeMove);
  if (name.empty())
    return std::nullopt;
  const std::string infoPath = trash + "info/" + name + ".trashinfo";
  const TTrashEntry result{name, absolute.string(), date};
  const fs::path entry = trash + "files/" + name;
  if (MoveEntry(absolute, entry))
    return result;
  if (!fs::exists(fs::symlink_status(entry, error)))
    ::unlink(infoPath.c_str());
  return std::nullopt;
}

namespace {

// What the info of entry `name` in `trash` records; nullopt when it cannot be read as one.
std::optional<TTrashEntry> InfoOf(const std::string& trash, const std::string& name) {
  const std::string infoPath = trash + "info/" + name + ".trashinfo";
  // An info file is a few lines: a larger one is no info of a deletion.
  const TFileRead read = ReadFileChecked(infoPath, false, 64 * 1024);
  if (read.Error != 0 || !read.Bytes.starts_with("[Trash Info]"))
    return std::nullopt;
  const std::string original = DecodePercentEscapes(InfoValue(read.Bytes, "Path"));
  if (original.empty())
    return std::nullopt;
  return TTrashEntry{name, original, InfoValue(read.Bytes, "DeletionDate")};
}

}  // namespace

std::optional<TTrashEntry> DesktopTrashEntry(const std::string& name) {
  const std::string trash = TrashFolder();
  if (trash.empty() || !IsEntryName(name))
    return std::nullopt;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(trash + "files/" + name, error)))
    return std::nullopt;
  return InfoOf(trash, name);
}

bool ForgetUnmovedDesktopTrashEntry(const TTrashEntry& entry) {
  const std::string trash = TrashFolder();
  if (trash.empty() || !IsEntryName(entry.Name))
    return false;
  std::error_code error;
  if (fs::exists(fs::symlink_status(trash + "files/" + entry.Name, error)))
    return false;
  // A write of the info cut short leaves the start of what it would have held (nothing, even).
  const std::string infoPath = trash + "info/" + entry.Name + ".trashinfo";
  const TFileRead read = ReadFileChecked(infoPath, false, 64 * 1024);
  const bool cutShort =
      read.Error == 0 && InfoText(entry.OriginalPath, entry.DeletionDate).starts_with(read.Bytes);
  if (!cutShort && InfoOf(trash, entry.Name) != entry)
    return false;
  return ::unlink(infoPath.c_str()) == 0;
}

int64_t DesktopTrashEntrySize(const std::string& name) {
  const std::string trash = TrashFolder();
  if (trash.empty() || !IsEntryName(name))
    return 0;
  const fs::path entry = trash + "files/" + name;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(entry, error);
  if (fs::is_regular_file(status))
    return static_cast<int64_t>(fs::file_size(entry, error));
  if (!fs::is_directory(status))
    return 0;
  int64_t total = 0;
  for (auto it = fs::recursive_directory_iterator(entry, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && !it->is_symlink(error))
      total += static_cast<int64_t>(it->file_size(error));
  }
  return total;
}

bool RestoreFromDesktopTrash(const std::string& name, const std::string& path) {
  const std::string trash = TrashFolder();
  if (trash.empty() || !IsEntryName(name) || path.empty())
    return false;
  std::error_code error;
  const fs::path entry = trash + "files/" + name;
  const fs::path target = NativePath(WithoutTrailingSlash(path));
  if (!fs::exists(fs::symlink_status(entry, error)) ||
      fs::exists(fs::symlink_status(target, error))) {
    return false;
  }
  if (!MoveEntry(entry, target))
    return false;
  ::unlink((trash + "info/" + name + ".trashinfo").c_str());
  return true;
}

bool EraseFromDesktopTrash(const std::string& name) {
  const std::string trash = TrashFolder();
  if (trash.empty() || !IsEntryName(name))
    return false;
  std::error_code error;
  fs::remove_all(trash + "files/" + name, error);
  if (error)
    return false;
  ::unlink((trash + "info/" + name + ".trashinfo").c_str());
  return true;
}

}  // namespace brindle
