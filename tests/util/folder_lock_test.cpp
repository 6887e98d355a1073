#include "util/folder_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

using namespace std::chrono_literals;
using test::ReadBytes;
using test::TChildProcess;
using test::TTempDir;
using test::WriteBytes;

constexpr uid_t kNobody = 65534;

std::string LockFile(const TTempDir& folder) {
  return folder / std::string(TFolderLock::kLockFileName);
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// A child that takes the lock of `folder` for `purpose` and holds it until it is let go.
TChildProcess::TBody HoldLock(const std::string& folder, const char* purpose) {
  return [folder, purpose](const std::function<void()>& ready) {
    const TFolderLock held(folder, 0ms, purpose);
    ready();
    return 0;
  };
}

TEST(FolderLockTest, OneHolderAtATimeAndFreedWhenItEnds) {
  TTempDir folder;
  {
    const TFolderLock first(folder.Path(), 0ms, "writing");
    EXPECT_THROW(TFolderLock(folder.Path(), 0ms, "writing"), EFolderBusy);
    // A waiter gives up after its patience, not at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(TFolderLock(folder.Path(), 60ms, "writing"), EFolderBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  }
  EXPECT_NO_THROW(TFolderLock(folder.Path(), 0ms, "writing"));
  EXPECT_THROW(TFolderLock(folder.Path() + "missing", 0ms, "writing"), EFileError);
}

// The holder keeps its record while it holds the lock; the file stays, empty, afterwards.
TEST(FolderLockTest, TheHolderRecordsItselfUntilItLetsGo) {
  TTempDir folder;
  {
    const TFolderLock held(folder.Path(), 0ms, "parking");
    EXPECT_EQ(ReadBytes(LockFile(folder)),
              std::to_string(::getpid()) + " " + std::to_string(::getuid()) + " parking\n");
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(LockFile(folder)));
  EXPECT_EQ(ReadBytes(LockFile(folder)), "");
}

// A holder killed while it holds the lock leaves nothing behind that keeps others out, and
// the next holder learns of it; one that lets go normally is not taken for dead.
TEST(FolderLockTest, AKilledHolderFreesTheLockAndIsNoticed) {
  TTempDir folder;
  {
    TChildProcess child(HoldLock(folder.Path(), "writing"));
    ASSERT_TRUE(child.Ready());
    try {
      TFolderLock(folder.Path(), 0ms, "writing");
      ADD_FAILURE() << "the lock of the child was taken";
    } catch (const EFolderBusy& busy) {
      ASSERT_TRUE(busy.Holder().has_value());
      EXPECT_EQ(busy.Holder()->Pid, child.Pid());
      EXPECT_EQ(busy.Holder()->Uid, static_cast<int64_t>(::getuid()));
      EXPECT_EQ(busy.Holder()->Purpose, "writing");
    }
    child.Kill();
  }
  {
    const TFolderLock next(folder.Path(), 0ms, "writing");
    EXPECT_TRUE(next.PreviousHolderDied());
  }
  EXPECT_FALSE(TFolderLock(folder.Path(), 0ms, "writing").PreviousHolderDied());

  TChildProcess child(HoldLock(folder.Path(), "writing"));
  ASSERT_TRUE(child.Ready());
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_FALSE(TFolderLock(folder.Path(), 0ms, "writing").PreviousHolderDied());
}

// A holder that wrote no record (an flock taken by another program) is named by the kernel.
TEST(FolderLockTest, AHolderWithoutRecordIsNamedByTheKernel) {
  TTempDir folder;
  { const TFolderLock made(folder.Path(), 0ms, "writing"); }
  TChildProcess child([&](const std::function<void()>& ready) {
    const int fd = ::open(LockFile(folder).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
      return 1;
    ready();
    return 0;
  });
  ASSERT_TRUE(child.Ready());
  try {
    TFolderLock(folder.Path(), 0ms, "writing");
    ADD_FAILURE() << "the lock of the child was taken";
  } catch (const EFolderBusy& busy) {
    ASSERT_TRUE(busy.Holder().has_value()) << "/proc/locks names no holder";
    EXPECT_EQ(busy.Holder()->Pid, child.Pid());
    EXPECT_EQ(busy.Holder()->Uid, static_cast<int64_t>(::getuid()));
    EXPECT_EQ(busy.Holder()->Purpose, "");
  }
}

// The lock file is made readable and writable by those who may write the folder, whatever
// the umask; one that is there already keeps its bits.
TEST(FolderLockTest, TheLockFileIsForThoseWhoMayWriteTheFolder) {
  const struct {
    mode_t folder;
    mode_t lockFile;
  } cases[] = {
      {0700, 0600}, {0755, 0600}, {0775, 0660}, {0757, 0606}, {0777, 0666}, {0730, 0660},
  };
  const mode_t oldMask = ::umask(077);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    TTempDir folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), c.folder | S_IWUSR), 0);
    { const TFolderLock held(folder.Path(), 0ms, "writing"); }
    EXPECT_EQ(ModeOf(LockFile(folder)), c.lockFile);
  }
  ::umask(oldMask);

  TTempDir folder;
  WriteBytes(LockFile(folder), "");
  ASSERT_EQ(::chmod(LockFile(folder).c_str(), 0640), 0);
  { const TFolderLock held(folder.Path(), 0ms, "writing"); }
  EXPECT_EQ(ModeOf(LockFile(folder)), 0640u);
}

TEST(FolderLockTest, ALockFileThatIsNoRegularFileIsRefusedByName) {
  const struct {
    const char* what;
    std::function<void(const std::string& path)> make;
    int systemError;
  } cases[] = {
      {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, EISDIR},
      {"link", [](const std::string& path) { std::filesystem::create_symlink("elsewhere", path); },
       ELOOP},
      {"pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir folder;
    c.make(LockFile(folder));
    try {
      TFolderLock(folder.Path(), 0ms, "writing");
      ADD_FAILURE() << "no error";
    } catch (const EFileError& error) {
      EXPECT_EQ(error.Path(), LockFile(folder));
      EXPECT_EQ(error.SystemError(), c.systemError);
    }
    EXPECT_FALSE(PathExists(folder / "elsewhere"));
  }
}

// A user who may only read the folder can neither open the lock file nor keep the writers
// out by locking the folder itself.
TEST(FolderLockTest, AUserWhoMayOnlyReadTheFolderCannotBlockItsWriters) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "switching to another user needs root";
  TTempDir folder;
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  { const TFolderLock made(folder.Path(), 0ms, "writing"); }
  enum : int { kCannotSwitch = 10, kOpenedForWriting, kOpenedForReading, kCannotLockFolder };
  TChildProcess other([&](const std::function<void()>& ready) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      return int{kCannotSwitch};
    if (::open(LockFile(folder).c_str(), O_RDWR | O_CLOEXEC) >= 0)
      return int{kOpenedForWriting};
    if (::open(LockFile(folder).c_str(), O_RDONLY | O_CLOEXEC) >= 0)
      return int{kOpenedForReading};
    const int folderFd = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 || ::flock(folderFd, LOCK_EX) != 0)
      return int{kCannotLockFolder};
    ready();
    return 0;
  });
  if (!other.Ready())
    FAIL() << "the other user's child ended with " << other.Finish();
  EXPECT_NO_THROW(TFolderLock(folder.Path(), 0ms, "writing"));
}

}  // namespace
}  // namespace brindle
