/*
 * Checks the write lock between processes. A child process takes the lock and reports ready, and
 * only then does the test process try for it through the fixture, so no sleep is needed to get the
 * order right. A last test has no child: it makes the lock file itself impossible to open.
 */
#include "catalogue/write_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "kb_fixture.h"
#include "support/child_process.h"
#include "util/folder_lock.h"
#include "util/lock_holder.h"

namespace brindle::test {
namespace {

using namespace std::chrono_literals;

using WriteLockTest = TKbTest;

// A child process that holds the write lock of `folder` for `purpose` until it is let go.
TChildProcess::TBody HoldWriteLock(const std::string& folder, std::string_view purpose) {
  // The folder is captured as a string of its own, but purpose stays a view, so its text must
  // outlive the returned body.
  return [folder, purpose](const std::function<void()>& ready) {
    TScriptedFrontEnd childFrontEnd;
    TWriteLocks childLocks;
    const TWriteLock held = childLocks.Acquire(folder, childFrontEnd, 0ms, purpose);
    // Reporting ready before Acquire returns would let the parent win the lock and fail the test.
    ready();
    return 0;
  };
}

TEST_F(WriteLockTest, TheBusyTextNamesTheHolderAndWhatItDoes) {
  const struct {
    std::string_view purpose;
    std::string doing;
  } cases[] = {
      {kWritingPurpose, "is changing the knowledge base "},
      {kParkingPurpose, "is parking a group of the knowledge base "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.purpose);
    TChildProcess child(HoldWriteLock(home.Path(), c.purpose));
    ASSERT_TRUE(child.Ready());
    try {
      locks.Acquire(home.Path(), frontEnd, 0ms);
      ADD_FAILURE() << "the child's lock was taken";
    } catch (const EKnowledgeBaseBusy& busy) {
      EXPECT_EQ(std::string(busy.what()), "Another program (process " +
                                              std::to_string(child.Pid()) + " of user " +
                                              UserName(::getuid()) + ") " + c.doing + home.Path() +
                                              "; try again when it has finished.");
    }
    // A refused Acquire must not leave this process counted as a holder.
    EXPECT_FALSE(locks.Held());
  }
}

TEST_F(WriteLockTest, TheNextHolderLearnsThatTheLastOneWasKilled) {
  {
    TChildProcess child(HoldWriteLock(home.Path(), kWritingPurpose));
    ASSERT_TRUE(child.Ready());
    child.Kill();
  }
  EXPECT_TRUE(Lock().PreviousHolderDied());
  // The death is told once: this lock follows one that ended normally.
  EXPECT_FALSE(Lock().PreviousHolderDied());
}

// A knowledge base whose lock file cannot be opened cannot be written; the opportunistic
// clean-ups that try the lock just leave it.
TEST_F(WriteLockTest, ALockFileThatCannotBeOpenedRefusesTheWriters) {
  // A folder under the lock file's name cannot be opened for writing even by root, whom permission
  // bits would not stop.
  std::filesystem::create_directory(home / std::string(TFolderLock::kLockFileName));
  TKnowledgeBase kb(frontEnd);
  EXPECT_THROW(kb.LockForWriting(), EFileError);
  EXPECT_FALSE(kb.TryLockForWriting().has_value());
  EXPECT_FALSE(kb.WriteLockHeld());
}

}  // namespace
}  // namespace brindle::test
