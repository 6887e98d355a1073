// brindle-cli import-notes, export, backup and restore-backup: a round trip through each, and
// the exit statuses of their refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle::test {
namespace {

using ::testing::HasSubstr;

// Googletest builds a new fixture for each test, so each one starts from its own home with a
// single group, Target, and two notes: one at the top of the notes folder and one in a subfolder.
class NotesCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(home / "kb/Brindle.ini", "[Target]\r\nFolder=Target\r\n");
    WriteBytes(home / "kb/Target/Index.txt", "");
    WriteBytes(home / "notes/one.md", "# One\n\nfirst\n");
    WriteBytes(home / "notes/sub/two.txt", "Two\nsecond\n");
  }

  // --home goes in front of the caller's arguments because it must come before the command word.
  // The configuration folder is placed inside the temporary one, so a run does not depend on the
  // settings of whoever runs the tests. The slash binds tighter than the plus, so the path is
  // complete before the variable name is joined to it.
  TCliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home / "kb"});
    return RunProgram(BRINDLE_CLI_PATH, args, {}, {"XDG_CONFIG_HOME=" + home / "xdg"});
  }

  TTempDir home;
};

TEST_F(NotesCliTest, ImportExportBackUpRestore) {
  // The top-level one.md goes into Target, and sub/two.txt makes a new group named after its
  // folder, hence the section [sub] in the group file.
  const TCliRun imported = Cli({"import-notes", home / "notes"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_THAT(imported.out, HasSubstr("2 notes imported, 0 skipped, 0 attachments copied."));
  EXPECT_THAT(ReadBytes(home / "kb/Brindle.ini"), HasSubstr("[sub]"));

  const TCliRun exported = Cli({"export", "--format", "markdown", "--all-groups", home / "out"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  // The heading gives both the title and the file name, and the export writes CRLF although the
  // note came with bare line feeds.
  EXPECT_EQ(ReadBytes(home / "out/Target/One.md"), "# One\r\n\r\nfirst\r\n");
  // two.txt has no heading, so its first line serves as the title and also stays in the body: Two
  // appears once as the heading and again as text.
  EXPECT_EQ(ReadBytes(home / "out/sub/Two.md"), "# Two\r\n\r\nTwo\r\nsecond\r\n");

  // The backup is taken after the import, so the group file compared below already names both
  // groups.
  const TCliRun backedUp = Cli({"backup", home / "kb.tar.gz"});
  EXPECT_EQ(backedUp.status, 0) << backedUp.err;
  const TCliRun restored = Cli({"restore-backup", home / "kb.tar.gz", home / "restored"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadBytes(home / "restored/Brindle.ini"), ReadBytes(home / "kb/Brindle.ini"));
  EXPECT_EQ(ReadBytes(home / "restored/Target/Index.txt"), ReadBytes(home / "kb/Target/Index.txt"));
}

// Going from group to group, the import tells each group's notes once: no line per group
// selection or list change on the way, and the summary stays.
TEST_F(NotesCliTest, ImportNotesTellsEachGroupOnce) {
  // Three folders of two notes and one note at the top make the 7 of the summary: 3 * 2 + 1.
  for (const char* group : {"a", "b", "c"}) {
    WriteBytes(home / ("more/" + std::string(group) + "/x.md"), "# X\n");
    WriteBytes(home / ("more/" + std::string(group) + "/y.md"), "# Y\n");
  }
  WriteBytes(home / "more/top.md", "# Top\n");
  const TCliRun imported = Cli({"import-notes", "--into-groups", home / "more"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_THAT(imported.out, HasSubstr("7 notes imported, 0 skipped, 0 attachments copied."));
  // The statuses after the start's, the progress ("done/total") left out.
  const size_t start = imported.err.find("status: Current Group:");
  // Without this stop, a missing line would give npos, the newline search would give npos again,
  // and adding 1 would wrap to 0: the loop would then collect lines from the start of the output.
  ASSERT_NE(start, std::string::npos) << imported.err;
  std::vector<std::string> statuses;
  for (size_t at = imported.err.find('\n', start) + 1; at < imported.err.size();) {
    const size_t end = imported.err.find('\n', at);
    const std::string line = imported.err.substr(at, end - at);
    // A last line without a newline leaves end at npos: substr clips its length to the text, and
    // moving to the size ends the loop.
    at = end == std::string::npos ? imported.err.size() : end + 1;
    if (line.find('/') == std::string::npos)
      statuses.push_back(line);
  }
  // Target comes first with top.md, then the folders in name order. The closing total of 1 fits
  // Target, since a, b and c hold two notes each.
  EXPECT_EQ(statuses, (std::vector<std::string>{"status: 1 notes imported into the group Target.",
                                                "status: 2 notes imported into the group a.",
                                                "status: 2 notes imported into the group b.",
                                                "status: 2 notes imported into the group c.",
                                                "status: Total 1 topics."}))
      << imported.err;
}

TEST_F(NotesCliTest, Refusals) {
  WriteBytes(home / "full/x", "x");
  // Status 2 stands for a command line that is wrong in itself, 1 for a well-formed command that
  // could not be carried out. In the last row the archive is missing and the target is not empty;
  // the target must be the one reported.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"import-notes"}, 2, "give the folder of notes"},
      {{"import-notes", home / "missing"}, 1, "does not exist"},
      {{"export", home / "out"}, 2, "give --format"},
      {{"export", "--format", "pdf", home / "out"}, 2, "--format needs markdown, html or text"},
      {{"export", "--format", "text", home / "full"}, 1, "is not empty: nothing was exported"},
      {{"backup"}, 2, "give the archive"},
      {{"restore-backup", home / "nothing.tar.gz", home / "r"}, 1, "is not restored"},
      {{"restore-backup", home / "nothing.tar.gz", home / "full"}, 1, "is not empty"},
  };
  for (const auto& c : cases) {
    const TCliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.front() << ": " << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.error)) << c.args.front();
  }
  // Checked after all the cases: the refused export and restore left the existing file alone, and
  // the failed restore did not leave its target folder behind.
  EXPECT_EQ(ReadBytes(home / "full/x"), "x");
  EXPECT_FALSE(PathExists(home / "r"));
}

}  // namespace
}  // namespace brindle::test
