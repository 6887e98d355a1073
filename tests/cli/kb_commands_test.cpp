// brindle-cli's group and post commands, run as a user runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "util/codepage.h"
#include "util/files.h"

namespace brindle::test {
namespace {

using ::testing::HasSubstr;

// Runs each command as a process of its own, so whatever one command passes on to the next, such
// as the current group or the trash, has to go through files under the temporary home.
class KbCommandsTest : public ::testing::Test {
 protected:
  TCliRun Cli(const std::vector<std::string>& args, const std::string& input = {}) {
    // The home option goes first, and a test's own --group or --yes follows it, still ahead of the
    // command name.
    std::vector<std::string> all = {"--home", home.Path()};
    all.insert(all.end(), args.begin(), args.end());
    // The trash of the posts and groups it deletes is the test's own.
    return RunProgram(BRINDLE_CLI_PATH, all, input,
                      {"XDG_CONFIG_HOME=" + home / "xdg", "XDG_DATA_HOME=" + home / "data"});
  }
  TTempDir home;
};

TEST_F(KbCommandsTest, GroupsAndPostsRoundTrip) {
  EXPECT_EQ(Cli({"add-group", "Delphi", "Posts\\Delphi"}).status, 0);
  EXPECT_EQ(Cli({"add-group", "Sys", "sys"}).status, 0);
  const TCliRun groups = Cli({"groups"});
  // The folder is listed as it was typed, with its backslash.
  EXPECT_EQ(groups.out, "1\tDelphi\t\t\tPosts\\Delphi\n2\tSys\t\t\tsys\n");

  // The bytes B7 D6 are not valid UTF-8, so this body shows that text is stored and read back byte
  // for byte.
  const std::string body = "line one\r\n\xb7\xd6 GBK bytes\r\n";
  TCliRun saved = Cli({"new-post", "--title", "  First  ", "-"}, body);
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "C_000001\n");
  EXPECT_THAT(saved.err, HasSubstr("status: New file has been saved to "));
  // add-group made its group current: the post went into the group added last.
  EXPECT_TRUE(PathExists(home / "sys/C_000001.txt"));

  // Post names are matched without regard to case.
  EXPECT_EQ(Cli({"read", "c_000001"}).out, body);
  // Asking for the next name does not use it up: the new post below still gets C_000002.
  EXPECT_EQ(Cli({"next-name"}).out, "C_000002\n");
  EXPECT_EQ(Cli({"new-post", "--title", "Second"}).out, "C_000002\n");
  // The newest post comes first and the numbers count down to 1. The blanks typed around "First"
  // are gone.
  EXPECT_EQ(Cli({"topics"}).out, "2\tC_000002\tSecond\n1\tC_000001\tFirst\n");

  // Each edit gives only one part of a post, and the checks below show that the other part stays:
  // C_000001 keeps its body and C_000002 its title.
  EXPECT_EQ(Cli({"edit-post", "C_000001", "--title", "Retitled"}).status, 0);
  EXPECT_EQ(Cli({"edit-post", "C_000002", "--body", "-"}, "new body").status, 0);
  EXPECT_EQ(Cli({"topics"}).out, "2\tC_000002\tSecond\n1\tC_000001\tRetitled\n");
  EXPECT_EQ(Cli({"read", "C_000002"}).out, "new body");
  EXPECT_EQ(Cli({"read", "C_000001"}).out, body);
}

// Every command in the table is well formed but refused, with status 1. The group name differs
// from the existing one only in case, and the title of 121 characters is one over the limit.
TEST_F(KbCommandsTest, RefusalsAndQuestions) {
  Cli({"add-group", "Delphi", "delphi"});
  Cli({"new-post", "--title", "t"});

  // Taken names, read-only groups, a long title, unknown posts: exit status 1 and a reason.
  struct Case {
    // No case passes --yes, so the questions of the two deleting commands are answered with no.
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"add-group", "DELPHI", "x"}, "error: Group name or folder is used by other group."},
      {{"new-post", "--title", std::string(121, 'x')}, "error: Topis is longer than 120 chars."},
      {{"read", "C_000009"}, "error: File does not exist!"},
      {{"edit-post", "C_000009", "--title", "x"}, "error: No post named C_000009"},
      {{"delete-post", "C_000001"},
       "question: Move the post \"t\" of the group Delphi to the trash?"},
      {{"delete-group"},
       "question: Deleting group will also delete all posts in the group, sure? -> no"},
  };
  for (const Case& c : cases) {
    const TCliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 1) << c.args[0];
    EXPECT_THAT(run.err, HasSubstr(c.says)) << c.args[0];
  }
  // The one post still has its title, so neither the refused edits nor the declined deletions
  // changed the list.
  EXPECT_EQ(Cli({"topics"}).out, "1\tC_000001\tt\n");

  // Usage errors.
  EXPECT_EQ(Cli({"new-post"}).status, 2);
  // Status 2 stands for a command line that is itself wrong, here a missing argument and below an
  // unknown option, as opposed to the 1 of a refused command.
  EXPECT_EQ(Cli({"read"}).status, 2);
  EXPECT_EQ(Cli({"edit-post", "C_000001", "--colour", "red"}).status, 2);
}

TEST_F(KbCommandsTest, GroupOptionDoesNotChangeTheSavedGroup) {
  Cli({"add-group", "One", "one"});
  Cli({"add-group", "Two", "two"});  // the saved group from now on
  // Adding a group saves its number as the current one, so the file says 2 after the second
  // add-group.
  EXPECT_EQ(ReadBytes(home / "Setting.ini"), "[config]\r\nClassNo=2\r\n");
  Cli({"--group", "1", "new-post", "--title", "in one"});
  EXPECT_EQ(Cli({"--group", "1", "topics"}).out, "1\tC_000001\tin one\n");
  EXPECT_EQ(Cli({"topics"}).out, "");
  EXPECT_EQ(Cli({"--group", "9", "topics"}).status, 1);  // no such group
  // Neither the commands run with --group nor the one that named a missing group may touch this
  // file.
  EXPECT_EQ(ReadBytes(home / "Setting.ini"), "[config]\r\nClassNo=2\r\n");

  // A command that writes the settings keeps the saved group as well.
  WriteBytes(home / "Setting.ini", "[config]\r\nClassNo=1\r\n");
  // The saved group is 1 and the option says 2. Since this command writes the settings, it would
  // store 2 if it took the group in use for the saved one.
  EXPECT_EQ(Cli({"--group", "2", "forum-user"}, "alice\nsecret\n").status, 0);
  EXPECT_THAT(ReadBytes(home / "Setting.ini"), HasSubstr("ClassNo=1\r\n"));
}

// Texts on standard error (events, usage errors) show control bytes escaped; standard output
// carries the data as it is.
TEST_F(KbCommandsTest, ControlBytesReachTheTerminalEscaped) {
  const TCliRun unknown = Cli({"\x1b[2J\x1b]0;x\x07\n"});
  EXPECT_EQ(unknown.status, 2);
  // The newline inside the argument is shown as a backslash and n; only the last one is real and
  // ends the message.
  EXPECT_THAT(unknown.err, HasSubstr("unknown command \\x1b[2J\\x1b]0;x\\x07\\n\n"));

  Cli({"add-group", "One", "one"});
  const std::string title = "Red \x1b[31mtitle\x7f";
  const TCliRun saved = Cli({"new-post", "--title", title, "-"}, "body\x1b[0m");
  EXPECT_EQ(saved.status, 0) << saved.err;
  // The messages of a successful save must not carry a raw escape byte from the title either.
  EXPECT_EQ(saved.err.find('\x1b'), std::string::npos) << saved.err;
  // A title is listed on one plain line: its control bytes are blanks before any terminal.
  EXPECT_EQ(Cli({"topics"}).out, "1\tC_000001\tRed  [31mtitle\n");
  // A post's text is data, so its escape byte comes out unchanged, unlike in the messages.
  EXPECT_EQ(Cli({"read", "C_000001"}).out, "body\x1b[0m");
  const TCliRun missing = Cli({"read", "C_\x1b[1m"});
  EXPECT_THAT(missing.err, HasSubstr("C_\\x1b[1m"));
}

TEST_F(KbCommandsTest, YesDeletesPostsAndGroups) {
  Cli({"add-group", "One", "one"});
  Cli({"add-group", "Two", "two"});
  // The option is given although group 2 is already current, so the test does not depend on which
  // group was saved.
  Cli({"--group", "2", "new-post", "--title", "a"});
  Cli({"--group", "2", "new-post", "--title", "b"});

  const TCliRun deleted = Cli({"--group", "2", "--yes", "delete-post", "C_000002"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(Cli({"--group", "2", "topics"}).out, "1\tC_000001\ta\n");

  const TCliRun gone = Cli({"--group", "2", "--yes", "delete-group"});
  EXPECT_EQ(gone.status, 0) << gone.err;
  EXPECT_THAT(gone.err, HasSubstr("info: Deleted successfully!"));
  // Only the chosen group goes; One keeps its number and folder.
  EXPECT_EQ(Cli({"groups"}).out, "1\tOne\t\t\tone\n");
}

TEST_F(KbCommandsTest, DeletedPostsAndGroupsAreListedAndBroughtBack) {
  Cli({"add-group", "One", "one"});
  Cli({"new-post", "--title", "First", "-"}, "first text");
  Cli({"new-post", "--title", "Second", "-"}, "second");
  ASSERT_EQ(Cli({"--yes", "delete-post", "C_000002"}).status, 0);
  const TCliRun listed = Cli({"deleted"});
  // The expression has to match the whole output, so exactly one entry is listed. Date and time
  // are left open, and the closing 6 is the length of "second".
  EXPECT_THAT(listed.out, ::testing::MatchesRegex("[0-9-]+ [0-9:]+\tpost\tOne\tC_000002\t"
                                                  "Second\t6\n"));
  const TCliRun back = Cli({"restore", "c_000002"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_THAT(back.err, HasSubstr("status: Brought back from the trash: 1."));
  EXPECT_EQ(Cli({"topics"}).out, "2\tC_000002\tSecond\n1\tC_000001\tFirst\n");
  // A post that was brought back is no longer listed as deleted.
  EXPECT_EQ(Cli({"deleted"}).out, "");

  // Its name taken meanwhile: the next free one, and the user is told.
  Cli({"--yes", "delete-post", "C_000002"});
  // Deleting C_000002 freed the name, so this post takes it and the restored one has to move on to
  // C_000003.
  Cli({"new-post", "--title", "Newer", "-"}, "newer");
  EXPECT_THAT(Cli({"restore", "C_000002"}).err,
              HasSubstr("info: The name C_000002 is taken now: the post \"Second\" is back as "
                        "C_000003."));
  EXPECT_EQ(Cli({"read", "C_000003"}).out, "second");

  // Unknown names: exit status 1, the others are still brought back.
  Cli({"--yes", "delete-post", "C_000001"});
  // The unknown name comes first, which shows that the command goes on to the next name after an
  // error.
  const TCliRun unknown = Cli({"restore", "C_000009", "C_000001"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_THAT(unknown.err, HasSubstr("error: No deleted post or group named C_000009"));
  EXPECT_EQ(Cli({"read", "C_000001"}).out, "first text");

  // Put back by hand from the trash: listed with its title by the next command.
  Cli({"--yes", "delete-post", "C_000001"});
  // Moving the file by hand leaves Index.txt untouched. The title First is not in the text either,
  // which reads "first text", so topics has to recover it from elsewhere.
  std::filesystem::rename(home / "data/Trash/files/C_000001.txt", home / "one/C_000001.txt");
  EXPECT_THAT(Cli({"topics"}).out, HasSubstr("1\tC_000001\tFirst\n"));

  // A deleted group comes back by its name.
  Cli({"add-group", "Two", "two"});
  ASSERT_EQ(Cli({"--group", "1", "--yes", "delete-group"}).status, 0);
  EXPECT_THAT(Cli({"deleted"}).out, HasSubstr("\tgroup\tOne\tOne\tone\t"));
  ASSERT_EQ(Cli({"restore", "One"}).status, 0);
  // With One deleted, Two moved up to number 1; the restored group is added at the end as number 2
  // and does not get its old place back.
  EXPECT_EQ(Cli({"groups"}).out, "1\tTwo\t\t\ttwo\n2\tOne\t\t\tone\n");
  // The group's posts come back with it, under the names they had when it was deleted.
  EXPECT_EQ(Cli({"--group", "2", "read", "C_000003"}).out, "second");
}

TEST_F(KbCommandsTest, MessagesFollowTheChosenLanguage) {
  Cli({"add-group", "Delphi", "delphi"});
  // An empty language and a file that does not exist both fall back to the English text.
  const struct {
    const char* language;
    const char* says;  // UTF-8
  } cases[] = {
      {"", "error: Group name or folder is used by other group."},
      {"Chinese.lng",
       "error: \xE5\x88\x86\xE7\xB1\xBB\xE5\x90\x8D\xE6\x88\x96\xE6\x96\x87\xE4\xBB\xB6"
       "\xE5\xA4\xB9\xE5\xB7\xB2\xE8\xA2\xAB\xE5\x85\xB6\xE4\xBB\x96\xE5\x88\x86\xE7\xB1\xBB"
       "\xE4\xBD\xBF\xE7\x94\xA8\xE3\x80\x82"},  // 分类名或文件夹已被其他分类使用。
      {"English.lng", "error: Group name or folder is used by other group."},
      {"Missing.lng", "error: Group name or folder is used by other group."},
  };
  for (const auto& c : cases) {
    // Replaces the whole settings file, so no language is left over from the case before.
    WriteBytes(home / "Setting.ini", std::string("[config]\r\nLanguage=") + c.language + "\r\n");
    const TCliRun run = Cli({"--encoding", "raw", "add-group", "DELPHI", "x"});
    EXPECT_EQ(run.status, 1) << c.language;
    // With the raw encoding the message is not turned into UTF-8, so the expected text is
    // converted before it is compared.
    EXPECT_THAT(run.err, HasSubstr(FromUtf8(c.says))) << c.language;
  }
}

}  // namespace
}  // namespace brindle::test
