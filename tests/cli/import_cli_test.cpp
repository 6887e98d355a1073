// brindle-cli import: the target group's index rules and the command's refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle::test {
namespace {

using ::testing::HasSubstr;

// The permission bits of a file.
int ModeOf(const std::string& path) {
  struct stat info {};
  // The -1 for a failed stat equals no real mode, so a missing file fails the comparison.
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// Gives each test a group Target without posts and a source folder with two posts and one
// attachment. The source index lists the posts as 1 and 2, while their texts are named
// tip_0001.txt and tip_0002.txt.
class ImportCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(home / "Brindle.ini", "[Target]\r\nFolder=Target\r\n");
    WriteBytes(home / "src/index.txt", "1 : One\r\n2 : Two\r\n");
    WriteBytes(home / "src/tip_0001.txt", "first");
    WriteBytes(home / "src/tip_0002.txt", "second");
    WriteBytes(home / "src/Attach/pic.png", "picture");
  }

  TCliRun Import(const std::string& folder) {
    // The configuration folder lies inside the temporary home, which keeps the user's own settings
    // out of the run.
    return RunProgram(BRINDLE_CLI_PATH, {"--home", home.Path(), "import", folder}, {},
                      {"XDG_CONFIG_HOME=" + home / "xdg"});
  }

  TTempDir home;
};

TEST_F(ImportCliTest, TargetIndexAndRefusals) {
  const std::string target = home / "Target/";
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::string folder;  // relative to home
    int status;
    std::string event;  // a line expected on standard error ("" for none)
    // File names expected in the target; an empty list also means that no attachment may arrive.
    std::vector<std::string> posts;
    std::string index;  // the target's Index.txt afterwards
  } cases[] = {
      {"source path ending in a backslash",
       [] {},
       "src\\",
       0,
       "",
       {"C_000001.txt", "C_000002.txt"},
       "C_000002 : Two\r\nC_000001 : One\r\n"},
      {"read-only index is written and stays read-only",
       [&] {
         // The highest number in use is 9, so One becomes 10 and Two 11, and each new line goes
         // above the older ones.
         WriteBytes(target + "Index.txt", "C_000009 : Nine\r\n");
         ::chmod((target + "Index.txt").c_str(), 0444);
       },
       "src",
       0,
       "",
       {"C_000010.txt", "C_000011.txt"},
       "C_000011 : Two\r\nC_000010 : One\r\nC_000009 : Nine\r\n"},
      {"index that cannot be written stops before a post is copied",
       [&] { std::filesystem::create_directories(target + "Index.txt"); },
       "src",
       1,
       "error: Writing file error! " + target + "Index.txt (is a folder)",
       {},
       ""},
      {"control bytes of the source's titles are listed as blanks",
       [&] {
         // The length must be given because the title holds a NUL byte, at which a plain C string
         // would end. The 25 bytes are 14 for the first line and 11 for the second, line ends
         // included.
         WriteBytes(home / "src/index.txt",
                    std::string("1 : O\0ne\x1b[2J\r\n2 : T\x1aw\x7fo\r\n", 25));
       },
       "src",
       0,
       "",
       {"C_000001.txt", "C_000002.txt"},
       "C_000002 : T w o\r\nC_000001 : O ne [2J\r\n"},
      {"parked group",
       [&] { WriteBytes(home / "Brindle.ini", "[Target]\r\nFolder=Target\r\nPacked=On\r\n"); },
       "src",
       1,
       "info: Can not import post to parked group!",
       {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have left a read-only Index.txt or a folder of that name, so the target
    // is removed whole, not just overwritten.
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    WriteBytes(home / "Brindle.ini", "[Target]\r\nFolder=Target\r\n");
    WriteBytes(home / "src/index.txt", "1 : One\r\n2 : Two\r\n");
    // Runs after the resets above, which would otherwise undo what the case sets up.
    c.prepare();
    const TCliRun run = Import(home / c.folder);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.event.empty()) {
      EXPECT_THAT(run.err, HasSubstr(c.event));
    }
    // These four are all the names the cases expect, so a post copied under the wrong one of them
    // shows up too.
    for (const char* name : {"C_000001.txt", "C_000002.txt", "C_000010.txt", "C_000011.txt"}) {
      const bool expected =
          std::find(c.posts.begin(), c.posts.end(), std::string(name)) != c.posts.end();
      EXPECT_EQ(PathExists(target + name), expected) << name;
    }
    // Attachments follow the posts: copied exactly when the posts were.
    EXPECT_EQ(PathExists(target + "Attach/pic.png"), !c.posts.empty());
    // A refused import has no index to compare; in one case Index.txt is even a folder.
    if (c.status == 0) {
      EXPECT_EQ(ReadBytes(target + "Index.txt"), c.index);
    }
  }
}

TEST_F(ImportCliTest, ReadOnlyIndexKeepsItsMode) {
  WriteBytes(home / "Target/Index.txt", "C_000009 : Nine\r\n");
  ::chmod((home / "Target/Index.txt").c_str(), 0444);
  ASSERT_EQ(Import(home / "src").status, 0);
  // Status 0 shows that the import got past the read-only bit; the mode must then be the same as
  // before, not that of a newly made file.
  EXPECT_EQ(ModeOf(home / "Target/Index.txt"), 0444);
}

}  // namespace
}  // namespace brindle::test
