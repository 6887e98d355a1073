#include "util/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "util/files.h"
#include "util/user_folders.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

std::string TrashFolder() {
  const std::string dataHome = UserDataHome();
  return dataHome.empty() ? std::string() : dataHome + "Trash/";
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

// Reserves a free name in the trash by creating its info file exclusively; returns the
// name, or "" when no info file could be created.
std::string ReserveTrashName(const std::string& trash, const std::string& baseName,
                             const std::string& info) {
  const size_t dot = baseName.rfind('.');
  const bool splitExt = dot != std::string::npos && dot > 0;
  const std::string stem = splitExt ? baseName.substr(0, dot) : baseName;
  const std::string ext = splitExt ? baseName.substr(dot) : std::string();
  for (int number = 1; number < 10000; ++number) {
    const std::string name = number == 1 ? baseName : stem + " " + std::to_string(number) + ext;
    std::error_code error;
    if (fs::exists(fs::symlink_status(trash + "files/" + name, error)))
      continue;
    const std::string infoPath = trash + "info/" + name + ".trashinfo";
    const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return {};
    }
    const bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    if (::close(fd) != 0 || !written) {
      ::unlink(infoPath.c_str());
      return {};
    }
    return name;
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

bool MoveToDesktopTrash(const std::string& path) {
  std::error_code error;
  const fs::path native = NativePath(path);
  if (path.empty() || !fs::exists(fs::symlink_status(native, error)))
    return false;
  // The entry's own absolute path, without following a link in its last component.
  fs::path absolute = fs::absolute(native, error).lexically_normal();
  if (error)
    return false;
  if (absolute.has_parent_path() && !absolute.has_filename())
    absolute = absolute.parent_path();
  const std::string baseName = absolute.filename().string();
  if (baseName.empty() || baseName == "." || baseName == "..")
    return false;

  const std::string trash = TrashFolder();
  if (trash.empty())
    return false;
  fs::create_directories(ExtractFilePath(WithoutTrailingSlash(trash)), error);
  for (const std::string& folder : {trash, trash + "files", trash + "info"}) {
    ::mkdir(folder.c_str(), 0700);
  }
  if (!FolderExists(trash + "files") || !FolderExists(trash + "info"))
    return false;

  const std::string info = "[Trash Info]\nPath=" + EscapePath(absolute.string()) +
                           "\nDeletionDate=" + DeletionDate() + "\n";
  const std::string name = ReserveTrashName(trash, baseName, info);
  if (name.empty())
    return false;
  const fs::path entry = trash + "files/" + name;
  if (MoveEntry(absolute, entry))
    return true;
  if (!fs::exists(fs::symlink_status(entry, error))) {
    ::unlink((trash + "info/" + name + ".trashinfo").c_str());
  }
  return false;
}

}  // namespace brindle
