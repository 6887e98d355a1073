// brindle-cli meeting odd input: titles with line breaks and control bytes, group files edited
// by hand,
// folders copied from Windows, nested group folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle::test {
namespace {

using ::testing::HasSubstr;

// The home starts empty here, unlike a prepared one: each test adds its groups through the program
// or writes Brindle.ini by hand. Configuration and data folders lie inside the home, so they
// vanish with it.
class OddInputCliTest : public ::testing::Test {
 protected:
  TCliRun Cli(const std::vector<std::string>& args, const std::string& input = {}) {
    std::vector<std::string> all = {"--home", home.Path()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(BRINDLE_CLI_PATH, all, input,
                      {"XDG_CONFIG_HOME=" + home / "xdg", "XDG_DATA_HOME=" + home / "data"});
  }
  // A directory iterator gives its entries in no fixed order, so the names are sorted before a
  // test compares them with a list.
  std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home / folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  TTempDir home;
};

TEST_F(OddInputCliTest, TitlesAreSavedOnOneLine) {
  // Each control byte turns into one space and spaces at the end are dropped: CR LF gives two
  // spaces, and the final \x07 leaves nothing. The literal with \x7f is split because the b of
  // "bs" would otherwise be read as another hex digit.
  const struct {
    std::string title;
    std::string listed;
  } cases[] = {
      {"first\r\n12 : injected", "first  12 : injected"},
      {"a\nC_000099 : phantom", "a C_000099 : phantom"},
      {"cut\x1a here", "cut  here"},
      {"lone\rreturn", "lone return"},
      {"esc\x1b[2J\x1b]0;owned\x07", "esc [2J ]0;owned"},
      {"tab\tdel\x7f"
       "bs\x08",
       "tab del bs"},
  };
  for (const auto& c : cases) {
    // Emptying the home makes numbering start over, so each case can expect the names C_000001 and
    // C_000002.
    std::filesystem::remove_all(home.Path());
    std::filesystem::create_directories(home.Path());
    ASSERT_EQ(Cli({"add-group", "Notes", "notes"}).status, 0);
    ASSERT_EQ(Cli({"new-post", "--title", "Older"}).status, 0);

    // A title can enter through a new post or through an edit. Both ways are tried, since either
    // could let a line break into the index.
    const TCliRun created = Cli({"new-post", "--title", c.title});
    EXPECT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(Cli({"topics"}).out, "2\tC_000002\t" + c.listed + "\n1\tC_000001\tOlder\n")
        << testing::PrintToString(c.title);

    const TCliRun retitled = Cli({"edit-post", "C_000001", "--title", c.title});
    EXPECT_EQ(retitled.status, 0) << retitled.err;
    EXPECT_EQ(Cli({"topics"}).out, "2\tC_000002\t" + c.listed + "\n1\tC_000001\t" + c.listed + "\n")
        << testing::PrintToString(c.title);
    // The index has one line per post, so a raw line break in a title would add an entry such as
    // the phantom C_000099. Comparing the whole file shows that there are exactly two lines.
    EXPECT_EQ(ReadBytes(home / "notes/Index.txt"),
              "C_000002 : " + c.listed + "\r\nC_000001 : " + c.listed + "\r\n");
  }
}

TEST_F(OddInputCliTest, ADeletedGroupStaysDeleted) {
  // Section names compare without case: "[a]" is a second copy of "[A]" that the table never
  // held, and must not come back once A is gone.
  WriteBytes(home / "Brindle.ini",
             "[A]\r\nFolder=posts\r\n[B]\r\nFolder=b\r\nbbsFormID=17\r\n[a]\r\nFolder=posts\r\n");
  const TCliRun deleted = Cli({"--group", "1", "--yes", "delete-group"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  // B moves up from number 2 to number 1, as numbers follow the position in the table.
  EXPECT_EQ(Cli({"groups"}).out, "1\tB\t\t\tb\n");
  // Both copies of the section are gone, while B keeps its bbsFormID line, a key that the groups
  // listing does not show.
  EXPECT_EQ(ReadBytes(home / "Brindle.ini"), "[B]\r\nFolder=b\r\nbbsFormID=17\r\n");
  EXPECT_FALSE(PathExists(home / "posts"));
}

TEST_F(OddInputCliTest, AFolderHoldingAnotherGroupIsNotDeleted) {
  ASSERT_EQ(Cli({"add-group", "Outer", "Posts"}).status, 0);
  // The backslash separates folders, so Inner lies within Posts, and removing Outer's folder would
  // take Inner's posts along. The listing still shows the path as it was typed.
  ASSERT_EQ(Cli({"add-group", "Inner", "Posts\\Inner"}).status, 0);
  ASSERT_EQ(Cli({"--group", "2", "new-post", "--title", "kept"}).status, 0);

  const TCliRun refused = Cli({"--group", "1", "--yes", "delete-group"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("holds the folder of the group \"Inner\""));
  // The refusal must come before anything is removed: the post, both groups and their numbers are
  // unchanged.
  EXPECT_EQ(Cli({"--group", "2", "topics"}).out, "1\tC_000001\tkept\n");
  EXPECT_EQ(Cli({"groups"}).out, "1\tOuter\t\t\tPosts\n2\tInner\t\t\tPosts\\Inner\n");

  // The inner group itself may go; then the outer one.
  EXPECT_EQ(Cli({"--group", "2", "--yes", "delete-group"}).status, 0);
  // This is the command refused above. It succeeds now that no other group's folder lies inside
  // Posts.
  EXPECT_EQ(Cli({"--group", "1", "--yes", "delete-group"}).status, 0);
  EXPECT_EQ(Cli({"groups"}).out, "");
}

TEST_F(OddInputCliTest, ControlCharactersInANewGroupsFolderAreRefused) {
  for (const std::string folder : {"line\nbreak", "tab\there", "cut\x1ahere"}) {
    const TCliRun run = Cli({"add-group", "G", folder});
    EXPECT_EQ(run.status, 1) << testing::PrintToString(folder);
    EXPECT_THAT(run.err, HasSubstr("error: Folder cannot hold control characters."));
  }
  EXPECT_EQ(Cli({"groups"}).out, "");
  // Besides the names as given, the list holds what a folder would be called if the name were cut
  // at the line break or the break were replaced by a space.
  for (const char* created : {"line", "line\nbreak", "line break", "tab\there", "cut\x1ahere"})
    EXPECT_FALSE(PathExists(home / created)) << created;
}

TEST_F(OddInputCliTest, TheIndexIsFoundInAnyLetterCase) {
  ASSERT_EQ(Cli({"add-group", "Copied", "copied"}).status, 0);
  // The index under its usual name is removed first, so that on a case-sensitive file system the
  // lower-case one is the sole index.
  std::filesystem::remove(home / "copied/Index.txt");
  WriteBytes(home / "copied/index.txt", "C_000001 : From Windows\r\n");
  EXPECT_EQ(Cli({"topics"}).out, "1\tC_000001\tFrom Windows\n");

  const TCliRun created = Cli({"new-post", "--title", "Added"});
  EXPECT_EQ(created.out, "C_000002\n") << created.err;
  // The new entry must go into the existing index.txt; a second Index.txt beside it would show up
  // here. The capital C sorts before the small i because strings compare by byte value.
  EXPECT_EQ(FolderNames("copied"), (std::vector<std::string>{"C_000002.txt", "index.txt"}));
  EXPECT_EQ(ReadBytes(home / "copied/index.txt"),
            "C_000002 : Added\r\nC_000001 : From Windows\r\n");
}

}  // namespace
}  // namespace brindle::test
