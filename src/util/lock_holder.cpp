#include "util/lock_holder.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

#include "util/unique_fd.h"

namespace brindle {
namespace {

// Longer records are not a holder's own.
constexpr size_t kLongestRecord = 64;

bool IsPurposeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// The number at the front of `text` in `base`, which is cut off; nullopt when there is none.
std::optional<int64_t> CutNumber(std::string_view& text, int base = 10) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end == text.data())
    return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return value;
}

// The next field of a line of blank-separated fields, which is cut off.
std::string_view CutField(std::string_view& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  const size_t end = line.find(' ');
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  return field;
}

// Whether a field of /proc/locks, "MAJOR:MINOR:INODE" (major and minor in hexadecimal),
// names the file.
bool NamesFile(std::string_view field, dev_t device, ino_t inode) {
  const std::optional<int64_t> major = CutNumber(field, 16);
  if (!major || !field.starts_with(':'))
    return false;
  field.remove_prefix(1);
  const std::optional<int64_t> minor = CutNumber(field, 16);
  if (!minor || !field.starts_with(':'))
    return false;
  field.remove_prefix(1);
  const std::optional<int64_t> number = CutNumber(field);
  return number && field.empty() && static_cast<unsigned>(*major) == ::major(device) &&
         static_cast<unsigned>(*minor) == ::minor(device) && static_cast<ino_t>(*number) == inode;
}

// A file of /proc, whose size the kernel does not tell; empty when it cannot be read.
std::string ReadProcFile(const std::string& path) {
  const TUniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!file.Valid())
    return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

}  // namespace

std::string LockRecord(const TLockHolder& holder) {
  std::string purpose;
  for (const char c : holder.Purpose) {
    if (IsPurposeChar(c))
      purpose += c;
  }
  return std::to_string(holder.Pid) + " " + std::to_string(holder.Uid) + " " + purpose + "\n";
}

std::optional<TLockHolder> ParseLockRecord(std::string_view record) {
  if (record.size() > kLongestRecord || !record.ends_with('\n'))
    return std::nullopt;
  record.remove_suffix(1);
  TLockHolder holder;
  const std::optional<int64_t> pid = CutNumber(record);
  if (!pid || *pid <= 0 || !record.starts_with(' '))
    return std::nullopt;
  record.remove_prefix(1);
  const std::optional<int64_t> uid = CutNumber(record);
  if (!uid || *uid < 0 || !record.starts_with(' '))
    return std::nullopt;
  record.remove_prefix(1);
  if (record.empty())
    return std::nullopt;
  for (const char c : record) {
    if (!IsPurposeChar(c))
      return std::nullopt;
  }
  holder.Pid = *pid;
  holder.Uid = *uid;
  holder.Purpose = std::string(record);
  return holder;
}

int64_t FlockHolderIn(std::string_view procLocks, dev_t device, ino_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 2043 fe:00:10952871 0 EOF"; a waiter's line has "->" after
  // the number.
  while (!procLocks.empty()) {
    const size_t end = procLocks.find('\n');
    std::string_view line = procLocks.substr(0, end);
    procLocks.remove_prefix(end == std::string_view::npos ? procLocks.size() : end + 1);
    CutField(line);
    if (CutField(line) != "FLOCK")
      continue;
    CutField(line);  // ADVISORY
    CutField(line);  // WRITE
    std::string_view pidField = CutField(line);
    const std::optional<int64_t> pid = CutNumber(pidField);
    if (pid && pidField.empty() && NamesFile(CutField(line), device, inode))
      return *pid > 0 ? *pid : 0;
  }
  return 0;
}

int64_t ProcessUid(int64_t pid) {
  const std::string status = ReadProcFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("\nUid:");
  if (at == std::string::npos)
    return -1;
  std::string_view rest = std::string_view(status).substr(at + 5);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  const std::optional<int64_t> uid = CutNumber(rest);
  return uid ? *uid : -1;
}

bool ProcessRuns(int64_t pid) {
  if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
    return false;
  // A process that was killed but not yet reaped by its parent is a zombie: it runs no more.
  // Its state follows the closing parenthesis of its name in /proc/PID/stat.
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  if (name == std::string::npos || name + 2 >= stat.size())
    return true;
  const char state = stat[name + 2];
  return state != 'Z' && state != 'X';
}

std::string UserName(int64_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (uid >= 0 &&
      ::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

std::optional<TLockHolder> FindLockHolder(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return std::nullopt;
  char bytes[kLongestRecord + 1];
  const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
  const std::optional<TLockHolder> recorded =
      got > 0 ? ParseLockRecord(std::string_view(bytes, static_cast<size_t>(got))) : std::nullopt;
  const std::string procLocks = ReadProcFile("/proc/locks");
  const int64_t kernelPid = FlockHolderIn(procLocks, info.st_dev, info.st_ino);
  // A record left by a holder that was killed, or not yet replaced by the one holding now,
  // names the wrong process.
  if (recorded && (kernelPid != 0 ? kernelPid == recorded->Pid
                                  : procLocks.empty() && ProcessRuns(recorded->Pid)))
    return recorded;
  TLockHolder holder;
  holder.Pid = kernelPid;
  holder.Uid = kernelPid != 0 ? ProcessUid(kernelPid) : -1;
  if (holder.Uid < 0)
    return std::nullopt;
  return holder;
}

}  // namespace brindle
