/*
 * Runs the group commands against a started program: checking and creating a group, setting its
 * code language, deleting it and choosing the sharing group. The tests write Brindle.ini before
 * StartKb, which loads it and makes the group with the given number current, the first by default.
 * Answers are queued in frontEnd before the command that asks for them; afterwards the messages,
 * the catalogue and the bytes of the file are compared. Much of the checking is about what must
 * not change: other sections, unknown lines, and groups beyond the limit or added by another
 * program.
 */
#include "catalogue/group_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "kb_fixture.h"
#include "util/strtools.h"

namespace brindle::test {
namespace {

using ::testing::ElementsAre;

class GroupCommandsTest : public TKbTest {
 protected:
  // Answers the arithmetic question right, with `pad` around the sum.
  void AnswerSums(const std::string& pad = "", int offset = 0) {
    // Both values are captured by copy because the answerer runs after this helper has returned.
    frontEnd.promptAnswerer = [pad, offset](const std::string& prompt) {
      std::smatch match;
      std::regex_search(prompt, match, std::regex("Question: (\\d+) \\+ (\\d+) = \\?        $"));
      // ASSERT would not compile here, as it returns without a value and the lambda must return
      // one.
      EXPECT_FALSE(match.empty()) << prompt;
      // For "3 + 4" the answer is 7, or 8 with an offset of 1, which is how a wrong answer is
      // made.
      const int sum = std::stoi(match[1]) + std::stoi(match[2]) + offset;
      return std::optional<std::string>(pad + std::to_string(sum) + pad);
    };
  }
  // The number appears in name, folder and bbsFormID alike, so a line found in the file can be
  // tied to its group.
  void WriteGroupsNumbered(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
      text += "[G" + std::to_string(i) + "]\r\nFolder=g" + std::to_string(i) +
              "\r\nbbsFormID=" + std::to_string(i) + "\r\n";
    }
    WriteGroups(text);
  }
};

TEST_F(GroupCommandsTest, NewGroupRefusals) {
  WriteGroups("[Delphi]\r\nFolder=Posts\\Delphi\r\n");
  auto kb = StartKb();
  // Blanks are trimmed before the comparison, and case and separators are ignored, so " DELPHI "
  // and "posts\delphi\" both collide with the existing group. Control characters are refused
  // because a line break inside a value would split its line in the groups file.
  struct Case {
    const char* name;
    const char* folder;
    const char* message;
  } cases[] = {
      {"  ", "f", "Group name cannot be null."},
      {"n", " ", "Folder cannot be null."},
      {" DELPHI ", "other", "Group name or folder is used by other group."},
      {"New", "posts\\delphi\\", "Group name or folder is used by other group."},
      {"a\nb", "f", "Group name cannot hold control characters."},
      {"a\tb", "f", "Group name cannot hold control characters."},
      {"n", "f\nx", "Folder cannot hold control characters."},
      {"n", "f\x1ax", "Folder cannot hold control characters."},
  };
  for (const Case& c : cases) {
    // The cases share frontEnd, and ElementsAre demands exactly one message, so those of the case
    // before must go.
    frontEnd.messages.clear();
    EXPECT_FALSE(CheckNewGroup(kb->Catalogue, c.name, c.folder, frontEnd)) << c.name;
    EXPECT_THAT(frontEnd.messages, ElementsAre(c.message));
  }
  EXPECT_TRUE(CheckNewGroup(kb->Catalogue, "New", "Posts\\New", frontEnd));
  // A passed check has already made the folder; a caller that then drops the group leaves it
  // behind on disk.
  EXPECT_TRUE(FolderExists(home / "Posts/New"));
  // A GBK character whose second byte is "]" (0x5D) is a name like any other.
  EXPECT_TRUE(CheckNewGroup(kb->Catalogue, "\xb5\x5d", "gbk", frontEnd));
}

// A folder the file system refuses is reported while the dialog is open; the groups file is
// not written.
TEST_F(GroupCommandsTest, AFolderTheFileSystemRefusesIsReportedFirst) {
  WriteGroups("[Delphi]\r\nFolder=Posts\\Delphi\r\n");
  WriteBytes(home / "file", "a file, not a folder");
  auto kb = StartKb();
  // Taken after the start, so that only what the checks do can make a difference.
  const std::string before = ReadBytes(home / "Brindle.ini");
  // Longer than the 255 bytes that common file systems allow for one name.
  const std::string tooLong = std::string(300, 'x');
  // The text in brackets is the system's own for the error. The first case fails on the length of
  // the name, the second because its parent is a plain file.
  const struct {
    std::string folder;
    std::string message;
  } cases[] = {
      {tooLong, "The folder " + home / tooLong + " cannot be created (File name too long)."},
      {"file\\sub", "The folder " + home / "file/sub" + " cannot be created (Not a directory)."},
  };
  for (const auto& c : cases) {
    frontEnd.messages.clear();
    EXPECT_FALSE(CheckNewGroup(kb->Catalogue, "New", c.folder, frontEnd)) << c.folder;
    EXPECT_THAT(frontEnd.messages, ElementsAre(c.message));
  }
  EXPECT_EQ(ReadBytes(home / "Brindle.ini"), before);
}

TEST_F(GroupCommandsTest, CreatingAGroupSelectsItAndMakesItsFolder) {
  WriteGroups("[Delphi]\r\nFolder=delphi\r\n");
  auto kb = StartKb();
  // The blanks around name and folder are dropped. The file keeps the backslash as typed, while
  // the folder on disk is Posts/Tips.
  ASSERT_TRUE(CreateGroup(*kb, " Tips ", " Posts\\Tips "));
  EXPECT_EQ(kb->Catalogue.CurrentGroup(), 2);
  // The checked menu item has to follow the selection made by the command.
  EXPECT_EQ(kb->CheckedGroupNumber(), 2);
  EXPECT_TRUE(FolderExists(home / "Posts/Tips"));
  // The other sections stay as they were; the new one has the seven keys.
  EXPECT_EQ(ReadBytes(home / "Brindle.ini"),
            "[Delphi]\r\nFolder=delphi\r\n"
            "[Tips]\r\nFolder=Posts\\Tips\r\nBasePage=\r\nBaseLink=\r\nBasePath=\r\n"
            "Category=\r\nPacked=\r\nPackedFile=\r\n");
}

TEST_F(GroupCommandsTest, AGroupsCodeLanguageIsItsOwnKeyAndTheOtherLinesStay) {
  WriteGroups("[Delphi]\r\nFolder=delphi\r\n; theirs\r\nOther=1\r\n[Next]\r\nFolder=next\r\n");
  auto kb = StartKb();
  // The group is found by name, not by number.
  ASSERT_TRUE(SetGroupCodeLanguage(*kb, "Delphi", "pascal"));
  EXPECT_EQ(kb->Catalogue.Group(1).CodeLanguage, "pascal");
  // Keys the section lacks are added after its last line and before [Next], so the comment and
  // Other=1 keep their places. Setting the language also writes the other missing keys.
  EXPECT_EQ(ReadBytes(home / "Brindle.ini"),
            "[Delphi]\r\nFolder=delphi\r\n; theirs\r\nOther=1\r\nBasePage=\r\nBaseLink=\r\n"
            "BasePath=\r\nCategory=\r\nPacked=\r\nPackedFile=\r\nCodeLanguage=pascal\r\n"
            "[Next]\r\nFolder=next\r\n");
  // Read back by the next start; set to none it stays as an empty key.
  auto again = StartKb();
  EXPECT_EQ(again->Catalogue.Group(1).CodeLanguage, "pascal");
  ASSERT_TRUE(SetGroupCodeLanguage(*again, "Delphi", ""));
  EXPECT_NE(ReadBytes(home / "Brindle.ini").find("CodeLanguage=\r\n[Next]"), std::string::npos);
  // An unknown name is refused instead of creating a section for it.
  EXPECT_FALSE(SetGroupCodeLanguage(*again, "Gone", "cpp"));
  // A new group gets its language with its seven keys.
  ASSERT_TRUE(CreateGroup(*again, "Scripts", "scripts", "sh"));
  EXPECT_NE(ReadBytes(home / "Brindle.ini").find("PackedFile=\r\nCodeLanguage=sh\r\n"),
            std::string::npos);
}

TEST_F(GroupCommandsTest, GroupsAnotherProgramAddedMeanwhileStay) {
  WriteGroups("[Delphi]\r\nFolder=delphi\r\n");
  auto kb = StartKb();
  // Written by another program after this one loaded the groups.
  WriteGroups("[Delphi]\r\nFolder=delphi\r\n[Theirs]\r\nFolder=theirs\r\n");
  // The table in memory holds only Delphi at this point. The groups are read again before the new
  // one is added, which makes Theirs number 2 and Mine number 3; writing from the old table would
  // lose Theirs.
  ASSERT_TRUE(CreateGroup(*kb, "Mine", "mine"));
  const std::string file = ReadBytes(home / "Brindle.ini");
  EXPECT_EQ(file.find("[Delphi]\r\nFolder=delphi\r\n[Theirs]\r\nFolder=theirs\r\n[Mine]"), 0u)
      << file;
  EXPECT_EQ(kb->Catalogue.GroupCount(), 3);
  EXPECT_EQ(kb->Catalogue.GroupName(), "Mine");

  // The name another program took meanwhile is refused.
  WriteGroups(file + "[Late]\r\nFolder=late\r\n");
  frontEnd.messages.clear();
  // Late is in the file but not yet in memory, so only a fresh read can find the clash.
  EXPECT_FALSE(CreateGroup(*kb, "Late", "elsewhere"));
  EXPECT_THAT(frontEnd.messages, ElementsAre("Group name or folder is used by other group."));
  // The refused command still leaves the newly read groups in the table: Delphi, Theirs, Mine and
  // Late.
  EXPECT_EQ(kb->Catalogue.GroupCount(), 4);
}

TEST_F(GroupCommandsTest, DeletingOneOfAHundredAndFiftyKeepsTheOthersByteForByte) {
  std::string text;
  for (int i = 1; i <= 150; ++i)
    text += "[g" + std::to_string(i) + "]\r\nFolder=f" + std::to_string(i) +
            "\r\nNote=" + std::to_string(i * 7) + "\r\n";
  WriteGroups(text);
  // Group 40 lies within the 100 that are loaded, while g101 to g150 exist only in the file.
  auto kb = StartKb(40);
  frontEnd.yesNoAnswers = {true, true};
  EXPECT_EQ(kb->Catalogue.GroupCount(), kMaxGroups);
  // Told once that groups are not shown.
  ASSERT_FALSE(frontEnd.messages.empty());
  // 150 sections less the 100 shown gives the 50 named in the message.
  EXPECT_EQ(frontEnd.messages[0],
            "The groups file holds 50 groups more than the 100 shown; they stay in the file "
            "unchanged.");
  // No answer to the sum is set up here; with AlreadyConfirmed the delete succeeds without one.
  ASSERT_TRUE(DeleteCurrentGroup(*kb, TAnswerCheck::AlreadyConfirmed));
  // The note is 40 * 7 = 280. The text must match the generated section exactly, since the
  // expected file is the original with these bytes cut out.
  const std::string deleted = "[g40]\r\nFolder=f40\r\nNote=280\r\n";
  const size_t at = text.find(deleted);
  EXPECT_EQ(ReadBytes(home / "Brindle.ini"), text.substr(0, at) + text.substr(at + deleted.size()));
}

TEST_F(GroupCommandsTest, DeletingGroupThreeOfFive) {
  WriteGroupsNumbered(5);
  auto kb = StartKb(3);
  frontEnd.yesNoAnswers = {true, true};
  // The padded answer must be accepted, so blanks around the sum do not count as a mistake.
  AnswerSums("  ");
  ASSERT_TRUE(DeleteCurrentGroup(*kb));
  // The whole folder goes to the trash as one entry, not file by file.
  EXPECT_THAT(frontEnd.trashed, ElementsAre(home / "g3"));
  EXPECT_EQ(frontEnd.messages.back(), "Deleted successfully!");
  ASSERT_EQ(kb->Catalogue.GroupCount(), 4);
  // Later groups move down by one, so a group number kept from before a delete may now name
  // another group.
  EXPECT_EQ(kb->Catalogue.Group(3).Name, "G4");
  EXPECT_EQ(kb->Catalogue.Group(4).Name, "G5");
  // The deleted group was current, and the selection falls back to the first one.
  EXPECT_EQ(kb->Catalogue.CurrentGroup(), 1);

  const std::string file = ReadBytes(home / "Brindle.ini");
  EXPECT_EQ(file.find("[G3]"), std::string::npos);
  // Carries the position of the section before, so the loop checks the order as well as the
  // presence of the four that remain.
  size_t previous = 0;
  for (const char* section : {"[G1]", "[G2]", "[G4]", "[G5]"}) {
    const size_t at = file.find(section);
    ASSERT_NE(at, std::string::npos) << section;
    EXPECT_GE(at, previous);
    previous = at;
  }
  EXPECT_EQ(file.find("bbsFormID=3"), std::string::npos);
  // Only the deleted section goes: the others keep their lines.
  EXPECT_NE(file.find("[G2]\r\nFolder=g2\r\nbbsFormID=2\r\n[G4]"), std::string::npos) << file;
}

TEST_F(GroupCommandsTest, DeleteStopsAtEveryRefusal) {
  WriteGroups("[A]\r\nFolder=a\r\n[Pool]\r\nFolder=pool\r\nCategory=Share\r\n");
  // One row for each point at which a delete can stop. An empty lastEvent means that the last
  // event is not compared, as for a cancelled prompt.
  struct Case {
    const char* name;
    int group;
    std::deque<bool> answers;
    int answerOffset;
    bool cancel;
    bool trashWorks;
    std::string lastEvent;
  } cases[] = {
      {"first question",
       1,
       {false},
       0,
       false,
       true,
       "question: Deleting group will also delete all posts in the group, sure? -> no"},
      {"second question",
       1,
       {true, false},
       0,
       false,
       true,
       "question: Are you sure to delete group: A ? -> no"},
      {"sharing group",
       2,
       {true, true},
       0,
       false,
       true,
       "error: This group is for sharing purpose, cannot be deleted."},
      {"wrong sum", 1, {true, true}, 1, false, true, "error: Answer incorrect!"},
      {"cancelled", 1, {true, true}, 0, true, true, ""},
      {"trash fails",
       1,
       {true, true},
       0,
       false,
       false,
       "error: Deleting file or directory failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frontEnd.events.clear();
    // The program starts anew for each case, but the groups file was written once, before the
    // loop. A refusal that changed the file would therefore also upset the cases after it.
    auto kb = StartKb(c.group);
    frontEnd.yesNoAnswers = c.answers;
    frontEnd.trashWorks = c.trashWorks;
    AnswerSums("", c.answerOffset);
    // Replaces the answerer set just above; nullopt stands for a prompt closed without an answer.
    if (c.cancel)
      frontEnd.promptAnswerer = [](const std::string&) { return std::nullopt; };
    EXPECT_FALSE(DeleteCurrentGroup(*kb));
    if (!c.lastEvent.empty()) {
      EXPECT_EQ(frontEnd.events.back(), c.lastEvent);
    }
    // Whatever the reason for stopping, both groups must still be in the catalogue.
    EXPECT_EQ(kb->Catalogue.GroupCount(), 2);
    EXPECT_TRUE(FolderExists(home / "a"));
  }
}

TEST_F(GroupCommandsTest, AConfirmedDeleteSkipsTheQuestionAndKeepsTheProgramFolder) {
  // The folder "." is the program's own folder, so putting it in the trash would take Brindle.ini
  // and the other groups' folders with it.
  WriteGroups("[Here]\r\nFolder=.\r\n[Other]\r\nFolder=other\r\n");
  auto kb = StartKb();
  frontEnd.yesNoAnswers = {true, true};
  // Being confirmed does not override this refusal, and nothing may reach the trash before it.
  EXPECT_FALSE(DeleteCurrentGroup(*kb, TAnswerCheck::AlreadyConfirmed));
  EXPECT_TRUE(frontEnd.trashed.empty());
  EXPECT_TRUE(PathExists(home / "Brindle.ini"));

  kb->GroupItemClick(2);
  // The queue is set afresh, so it does not matter how many answers the refused attempt used.
  frontEnd.yesNoAnswers = {true, true};
  EXPECT_TRUE(DeleteCurrentGroup(*kb, TAnswerCheck::AlreadyConfirmed));
  EXPECT_EQ(kb->Catalogue.GroupCount(), 1);
}

TEST_F(GroupCommandsTest, DeletingTheLastGroupLeavesNothingCurrent) {
  WriteGroups("[Only]\r\nFolder=only\r\n");
  // Written before the start so that the topic list has an entry to lose; otherwise the zero count
  // below would prove little.
  WriteBytes(home / "only/Index.txt", "C_000001 : a\r\n");
  auto kb = StartKb();
  frontEnd.yesNoAnswers = {true, true};
  ASSERT_TRUE(DeleteCurrentGroup(*kb, TAnswerCheck::AlreadyConfirmed));
  EXPECT_FALSE(kb->Catalogue.HasCurrentGroup());
  EXPECT_EQ(kb->TopicList.Entries().Count(), 0);
  // With no group current every kind test is true, so commands that check for a read-only group
  // also stop when there is none.
  EXPECT_TRUE(kb->Catalogue.IsReadOnlyGroup());
}

// The sharing group is chosen in the program: the current group takes the category "Share",
// the one that had it loses it, every other line of the groups file stays.
TEST_F(GroupCommandsTest, MakeCurrentGroupSharingMovesTheCategory) {
  // The old group has "share" in lower case, to show that it is recognised and cleared although
  // the program writes "Share".
  WriteGroups(
      "[Old]\r\nFolder=old\r\nCategory=share\r\n[Mine]\r\nFolder=mine\r\nMyKey=kept\r\n"
      "[Sys]\r\nFolder=sys\r\nCategory=Sys\r\n");
  auto kb = StartKb(2);
  frontEnd.yesNoAnswers = {false};
  EXPECT_FALSE(MakeCurrentGroupSharing(*kb));
  // Answering no leaves the old sharing group in place.
  EXPECT_EQ(kb->Catalogue.SharingGroup(), 1);

  frontEnd.yesNoAnswers = {true};
  EXPECT_TRUE(MakeCurrentGroupSharing(*kb));
  EXPECT_EQ(kb->Catalogue.SharingGroup(), 2);
  EXPECT_TRUE(kb->Catalogue.IsShareGroup());
  EXPECT_TRUE(kb->Catalogue.IsReadOnlyGroup());
  const std::string groups = ReadBytes(home / "Brindle.ini");
  // The category is emptied but its key stays. Both sections have to change in the same command,
  // since the first share group in the file wins and Old comes before Mine.
  EXPECT_NE(groups.find("[Old]\r\nFolder=old\r\nCategory=\r\n"), std::string::npos) << groups;
  EXPECT_NE(groups.find("MyKey=kept\r\n"), std::string::npos) << groups;
  EXPECT_NE(groups.find("Category=Share\r\n"), std::string::npos) << groups;

  // Asked nothing: the sharing group already, a "Sys" group.
  frontEnd.messages.clear();
  EXPECT_FALSE(MakeCurrentGroupSharing(*kb));
  // Group 3 has the category "Sys", which must not be overwritten with "Share".
  kb->SelectGroupByNumber(3);
  EXPECT_FALSE(MakeCurrentGroupSharing(*kb));
  // Exactly one message for each refused call, in the order of the calls.
  EXPECT_THAT(frontEnd.messages, ElementsAre("The group Mine receives the shared posts already.",
                                             "Can not do this to this group."));
  EXPECT_EQ(kb->Catalogue.SharingGroup(), 2);
}

}  // namespace
}  // namespace brindle::test
