#include "util/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

// Points XDG_DATA_HOME into a temporary folder while a test runs.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into saved_ because setenv may invalidate the pointer from getenv; an
    // empty optional means the variable was not set, which differs from set but empty.
    const char* saved = std::getenv("XDG_DATA_HOME");
    if (saved != nullptr)
      saved_ = saved;
    ::setenv("XDG_DATA_HOME", (data_.Path() + "share").c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  std::string Trash() const { return data_.Path() + "share/Trash/"; }

  TTempDir data_;
  TTempDir work_;
  std::optional<std::string> saved_;
};

TEST_F(TrashTest, MovesFileAndRecordsItsOriginalPath) {
  WriteBytes(work_ / "a b%.txt", "content");
  ASSERT_TRUE(MoveToDesktopTrash(work_ / "a b%.txt"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "a b%.txt"));
  EXPECT_EQ(ReadBytes(Trash() + "files/a b%.txt"), "content");
  const std::string info = ReadBytes(Trash() + "info/a b%.txt.trashinfo");
  // rfind with position 0 tests for a prefix, so the changing date after "DeletionDate=" is left
  // out. The space becomes %20 and the percent sign %25 in the record, while the name in files/
  // stays plain.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + work_.Path() + "a%20b%25.txt\nDeletionDate=", 0), 0u)
      << info;
}

TEST_F(TrashTest, SameNameTwiceGetsAFreeName) {
  WriteBytes(work_ / "x.txt", "one");
  ASSERT_TRUE(MoveToDesktopTrash(work_ / "x.txt"));
  WriteBytes(work_ / "x.txt", "two");
  ASSERT_TRUE(MoveToDesktopTrash(work_ / "x.txt"));
  EXPECT_EQ(ReadBytes(Trash() + "files/x.txt"), "one");
  // The number goes before the extension, and the record carries the same new name.
  EXPECT_EQ(ReadBytes(Trash() + "files/x 2.txt"), "two");
  EXPECT_TRUE(std::filesystem::exists(Trash() + "info/x 2.txt.trashinfo"));
}

// The caller hears of the entry before its info exists (a kill then leaves no info it was not
// told of); a name another program takes meanwhile is told again with the next free one, and
// the other program's info stays as it wrote it.
TEST_F(TrashTest, TheCallerHearsOfEachNameBeforeItsInfoIsWritten) {
  WriteBytes(work_ / "x.txt", "mine");
  const std::string others =
      "[Trash Info]\nPath=/elsewhere/x.txt\nDeletionDate=2027-01-05T03:03:27\n";
  std::vector<std::string> told;
  const std::optional<TTrashEntry> entry =
      MoveToDesktopTrash(work_ / "x.txt", [&](const TTrashEntry& chosen) {
        told.push_back(chosen.Name);
        EXPECT_FALSE(std::filesystem::exists(Trash() + "info/" + chosen.Name + ".trashinfo"));
        EXPECT_EQ(chosen.OriginalPath, work_ / "x.txt");
        if (told.size() == 1)
          WriteBytes(Trash() + "info/x.txt.trashinfo", others);
      });
  ASSERT_TRUE(entry);
  EXPECT_EQ(told, (std::vector<std::string>{"x.txt", "x 2.txt"}));
  EXPECT_EQ(entry->Name, "x 2.txt");
  EXPECT_EQ(ReadBytes(Trash() + "files/x 2.txt"), "mine");
  EXPECT_EQ(ReadBytes(Trash() + "info/x.txt.trashinfo"), others);

  // A caller that throws leaves nothing in the trash, and the file where it was.
  WriteBytes(work_ / "y.txt", "stays");
  EXPECT_THROW(MoveToDesktopTrash(work_ / "y.txt",
                                  [](const TTrashEntry&) { throw std::runtime_error("refused"); }),
               std::runtime_error);
  EXPECT_EQ(ReadBytes(work_ / "y.txt"), "stays");
  EXPECT_FALSE(std::filesystem::exists(Trash() + "info/y.txt.trashinfo"));
}

// The info of an entry whose file never came (a move killed before it, even while the info
// was written) goes; an info of another program, or one whose file is there, stays.
TEST_F(TrashTest, AnUnmovedEntrysInfoIsForgottenOnlyWhenItIsThatEntrys) {
  WriteBytes(work_ / "x.txt", "x");
  TTrashEntry mine;  // the entry as the trash names it to its caller
  EXPECT_THROW(MoveToDesktopTrash(work_ / "x.txt",
                                  [&](const TTrashEntry& chosen) {
                                    mine = chosen;
                                    throw std::runtime_error("stop before the info");
                                  }),
               std::runtime_error);
  const std::string info = Trash() + "info/x.txt.trashinfo";
  const std::string whole =
      "[Trash Info]\nPath=" + work_.Path() + "x.txt\nDeletionDate=" + mine.DeletionDate + "\n";
  const struct {
    const char* what;
    std::string bytes;
    bool forgotten;
  } cases[] = {
      {"whole", whole, true},
      {"cut short", whole.substr(0, 20), true},
      {"empty", "", true},
      {"another program's",
       "[Trash Info]\nPath=/elsewhere/x.txt\nDeletionDate=" + mine.DeletionDate + "\n", false},
  };
  for (const auto& c : cases) {
    WriteBytes(info, c.bytes);
    EXPECT_EQ(ForgetUnmovedDesktopTrashEntry(mine), c.forgotten) << c.what;
    EXPECT_EQ(std::filesystem::exists(info), !c.forgotten) << c.what;
  }
  WriteBytes(info, whole);
  WriteBytes(Trash() + "files/x.txt", "moved after all");
  EXPECT_FALSE(ForgetUnmovedDesktopTrashEntry(mine));
  EXPECT_TRUE(std::filesystem::exists(info));
}

TEST_F(TrashTest, MovesFolderWithContentsGivenWithTrailingSlash) {
  WriteBytes(work_ / "group/1.txt", "post");
  ASSERT_TRUE(MoveToDesktopTrash(work_ / "group/"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "group"));
  EXPECT_EQ(ReadBytes(Trash() + "files/group/1.txt"), "post");
}

TEST_F(TrashTest, AcrossFileSystemsCopiesAndRemovesTheOriginal) {
  std::error_code error;
  if (!std::filesystem::is_directory("/dev/shm", error))
    GTEST_SKIP() << "no /dev/shm";
  std::string pattern = "/dev/shm/brindle-trash-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  struct stat there {};
  struct stat here {};
  ::stat(pattern.c_str(), &there);
  ::stat(data_.Path().c_str(), &here);
  if (there.st_dev == here.st_dev) {
    std::filesystem::remove_all(pattern, error);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  WriteBytes(pattern + "/folder/a.txt", "a");
  const bool moved = MoveToDesktopTrash(pattern + "/folder").has_value();
  const bool originalLeft = std::filesystem::exists(pattern + "/folder");
  std::filesystem::remove_all(pattern, error);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(originalLeft);
  EXPECT_EQ(ReadBytes(Trash() + "files/folder/a.txt"), "a");
  EXPECT_TRUE(std::filesystem::exists(Trash() + "info/folder.trashinfo"));
}

TEST_F(TrashTest, MissingPathMovesNothing) {
  EXPECT_FALSE(MoveToDesktopTrash(work_ / "missing"));
  EXPECT_FALSE(MoveToDesktopTrash(""));
  // A failed move must not leave a record without its file.
  EXPECT_FALSE(std::filesystem::exists(Trash() + "info/missing.trashinfo"));
}

}  // namespace
}  // namespace brindle
