#include "util/error_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"
#include "util/files.h"
#include "util/language_file.h"
#include "util/strlist.h"

namespace brindle {
namespace {

using test::TScriptedFrontEnd;
using test::TTempDir;
using test::TTmpfsMount;
using test::WriteBytes;

// A front end whose language turns the file error texts into capitals.
class TTranslatedFrontEnd : public TScriptedFrontEnd {
 public:
  TTranslatedFrontEnd() {
    ParseLanguageText(
        "Writing file error! * WRITING FILE ERROR!\n"
        "disk full * DISK FULL\n"
        "read-only file system * READ-ONLY FILE SYSTEM\n"
        "permission denied * PERMISSION DENIED\n"
        "is a folder * IS A FOLDER\n",
        Translator);
    ActivateTranslation(Translator);
  }
};

TEST(UserErrorTextTest, AFileErrorTellsItsFileAndWhyInTheUsersLanguage) {
  const std::string unknown = std::strerror(EXDEV);
  const struct {
    int systemError;
    std::string english;
    std::string translated;
  } cases[] = {
      {ENOSPC, " (disk full)", " (DISK FULL)"},
      {EDQUOT, " (disk full)", " (DISK FULL)"},
      {EROFS, " (read-only file system)", " (READ-ONLY FILE SYSTEM)"},
      {EACCES, " (permission denied)", " (PERMISSION DENIED)"},
      {EPERM, " (permission denied)", " (PERMISSION DENIED)"},
      {EISDIR, " (is a folder)", " (IS A FOLDER)"},
      {EXDEV, " (" + unknown + ")", " (" + unknown + ")"},  // the system's own text
      {0, "", ""},
  };
  const TScriptedFrontEnd english;
  const TTranslatedFrontEnd translated;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.systemError);
    const EFileError error("Writing file error!", "/kb/Notes/Index.txt", c.systemError);
    EXPECT_EQ(UserErrorText(error, english), "Writing file error! /kb/Notes/Index.txt" + c.english);
    EXPECT_EQ(UserErrorText(error, translated),
              "WRITING FILE ERROR! /kb/Notes/Index.txt" + c.translated);
  }
}

TEST(UserErrorTextTest, OtherErrorsShowTheirOwnText) {
  const TTranslatedFrontEnd frontEnd;
  EXPECT_EQ(UserErrorText(EFileError("Writing file error!"), frontEnd), "WRITING FILE ERROR!");
  EXPECT_EQ(UserErrorText(EFileError("Writing file error!", "", ENOSPC), frontEnd),
            "WRITING FILE ERROR! (DISK FULL)");
  // Only a file error's message is a fixed text; others are translated where they are made.
  EXPECT_EQ(UserErrorText(std::runtime_error("disk full"), frontEnd), "disk full");
  EXPECT_EQ(UserErrorText(std::runtime_error("SDecomp: Data Error!"), frontEnd),
            "SDecomp: Data Error!");
}

// What the user is told when writing (what the program writes: whole files and lists).
std::string WriteError(const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& error) {
    return UserErrorText(error, TScriptedFrontEnd());
  }
  return "no error";
}

TEST(UserErrorTextTest, RealFailuresTellTheirReason) {
  TTempDir dir;
  std::filesystem::create_directory(dir / "Index.txt");
  TStrList list;
  list.Add("tip_0001 : one");
  // No class name of the program reaches the user.
  EXPECT_EQ(WriteError([&] { list.SaveToFile(dir / "Index.txt"); }),
            "Writing file error! " + dir / "Index.txt" + " (is a folder)");
  EXPECT_EQ(WriteError([&] { WriteFileStr("x", dir / "Index.txt"); }),
            "Writing file error! " + dir / "Index.txt" + " (is a folder)");

  if (::geteuid() != 0) {
    WriteBytes(dir / "ro/post.txt", "old");
    ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
    EXPECT_EQ(WriteError([&] { WriteFileStr("new", dir / "ro/post.txt"); }),
              "Writing file error! " + dir / "ro/post.txt" + " (permission denied)");
    return;
  }
  std::filesystem::create_directory(dir / "mnt");
  TTmpfsMount mount(dir / "mnt", 64 * 1024);
  if (!mount.Mounted())
    GTEST_SKIP() << mount.Failure();
  WriteBytes(dir / "mnt/post.txt", "old");
  ASSERT_TRUE(mount.SetReadOnly(true));
  EXPECT_EQ(WriteError([&] { WriteFileStr("new", dir / "mnt/post.txt"); }),
            "Writing file error! " + dir / "mnt/post.txt" + " (read-only file system)");
  ASSERT_TRUE(mount.SetReadOnly(false));
  mount.Fill();
  EXPECT_EQ(WriteError([&] { WriteFileStr("new", dir / "mnt/post.txt"); }),
            "Writing file error! " + dir / "mnt/post.txt" + " (disk full)");
}

}  // namespace
}  // namespace brindle
