/*
 * Checks that TFolderLock lets one holder at a time onto a folder, both inside one process and
 * between a process and its forked child. A second lock must throw EFolderBusy while the first one
 * lives, and must succeed once the holder is destroyed or killed. The tests use real folders, a
 * real fork and a real kill.
 */
#include "util/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

using namespace std::chrono_literals;
using test::TTempDir;

TEST(FolderLockTest, OneHolderAtATimeAndFreedWhenItEnds) {
  TTempDir folder;
  {
    const TFolderLock first(folder.Path(), 0ms);
    EXPECT_THROW(TFolderLock(folder.Path(), 0ms), EFolderBusy);
    // A waiter gives up after its patience, not at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(TFolderLock(folder.Path(), 60ms), EFolderBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  }
  EXPECT_NO_THROW(TFolderLock(folder.Path(), 0ms));
  EXPECT_THROW(TFolderLock(folder.Path() + "missing", 0ms), EFileError);
}

// A holder killed while it holds the lock leaves nothing behind that keeps others out.
TEST(FolderLockTest, AKilledHolderFreesTheLock) {
  TTempDir folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const TFolderLock held(folder.Path(), 0ms);
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  // The child writes its byte after its lock is constructed, so this read holds the parent back
  // until the folder is really locked.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_THROW(TFolderLock(folder.Path(), 0ms), EFolderBusy);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_NO_THROW(TFolderLock(folder.Path(), 0ms));
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace brindle
