#include "catalogue/knowledge_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "catalogue/post_operations.h"
#include "kb_fixture.h"
#include "library/biglib.h"

namespace brindle::test {
namespace {

using ::testing::ElementsAre;

class KnowledgeBaseTest : public TKbTest {
 protected:
  // Only group Two has a topic, so the topic list shows which group was loaded.
  void WriteTwoGroups() {
    WriteGroups("[One]\r\nFolder=one\r\n[Two]\r\nFolder=two\r\n");
    WriteBytes(home / "two/Index.txt", "C_000001 : in two\r\n");
  }
  std::string Settings() { return ReadBytes(home / "Setting.ini"); }
};

TEST_F(KnowledgeBaseTest, FirstRunSelectsGroupOneAndWritesTheSettings) {
  WriteTwoGroups();
  auto kb = StartKb();
  EXPECT_EQ(kb->Catalogue.CurrentGroup(), 1);
  EXPECT_EQ(kb->Catalogue.GroupFolder(), home / "one/");
  EXPECT_EQ(kb->CaptionText(), "Brindle v2.33,       Group: [One] ");
  EXPECT_EQ(frontEnd.LastStatus(), "Current Group: { One }, Topics: 0 ");
  EXPECT_TRUE(kb->Settings.AutoLocate);
  kb->Shutdown();
  // No Setting.ini existed before, so these are the defaults, written out together with the
  // selected group as ClassNo.
  EXPECT_EQ(Settings(),
            "[config]\r\nClassNo=1\r\nAutoSearch=On\r\nDelphiSyntax=On\r\nbbsUser=\r\n"
            "bbsPass=\r\nMode=On\r\n");
}

// A user who never chose a language meets the desktop's; a choice made, also of none, stays.
TEST_F(KnowledgeBaseTest, TheFirstLanguageFollowsTheLocale) {
  WriteTwoGroups();
  setenv("BRINDLE_LANG_DIR", BRINDLE_SOURCE_DIR "/lang", 1);
  const struct {
    const char* lang;
    const char* settings;  // Setting.ini, none when empty
    const char* language;
    const char* quit;  // how "Quit" reads
  } cases[] = {
      {"zh_CN.UTF-8", "", "Chinese.lng", "\xCD\xCB\xB3\xF6"},
      {"en_US.UTF-8", "", "English.lng", "Quit"},
      {"de_DE.UTF-8", "", "English.lng", "Quit"},
      {"C.UTF-8", "", "English.lng", "Quit"},
      {"POSIX", "", "English.lng", "Quit"},
      {"C", "", "English.lng", "Quit"},
      {"", "", "English.lng", "Quit"},
      {"zh_CN.UTF-8", "[config]\r\nLanguage=\r\n", "", "Quit"},
      {"zh_CN.UTF-8", "[config]\r\nLanguage=English.lng\r\n", "English.lng", "Quit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.settings);
    std::filesystem::remove(home / "Setting.ini");
    if (*c.settings != '\0')
      WriteBytes(home / "Setting.ini", c.settings);
    setenv("LANG", c.lang, 1);
    frontEnd = TScriptedFrontEnd();
    const auto kb = StartKb();
    EXPECT_EQ(kb->Settings.Language, c.language);
    EXPECT_EQ(frontEnd.Tr("Quit"), c.quit);
  }
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("BRINDLE_LANG_DIR");
}

TEST_F(KnowledgeBaseTest, SavedGroupAndItsFallbacks) {
  WriteTwoGroups();
  struct Case {
    const char* classNo;
    int selected;
  } cases[] = {{"2", 2}, {"3", 1}, {"0", 1}, {"-4", 1}, {"junk", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classNo);
    WriteBytes(home / "Setting.ini", std::string("[config]\r\nClassNo=") + c.classNo + "\r\n");
    auto kb = StartKb();
    EXPECT_EQ(kb->Catalogue.CurrentGroup(), c.selected);
    EXPECT_EQ(kb->CheckedGroupNumber(), c.selected);
    kb->Shutdown();
    // Shutdown saves the group really selected, so a bad ClassNo is replaced: "junk" becomes 1.
    EXPECT_NE(Settings().find("ClassNo=" + std::to_string(c.selected)), std::string::npos);
  }
}

TEST_F(KnowledgeBaseTest, GroupNamedDashSelectsGroupOne) {
  WriteGroups("[One]\r\nFolder=one\r\n[-]\r\nFolder=sep\r\n");
  // Number 2 is within range, so it is the name "-" that makes the start fall back to group 1.
  WriteBytes(home / "Setting.ini", "[config]\r\nClassNo=2\r\n");
  EXPECT_EQ(StartKb()->Catalogue.CurrentGroup(), 1);
}

TEST_F(KnowledgeBaseTest, AGroupForThisRunOnly) {
  WriteTwoGroups();
  auto kb = StartKb(2);
  EXPECT_EQ(kb->Catalogue.GroupName(), "Two");
  EXPECT_EQ(kb->TopicList.Entries().Count(), 1);
  EXPECT_FALSE(PathExists(home / "Setting.ini"));
}

TEST_F(KnowledgeBaseTest, EmptyCatalogueSelectsNothingAndRefusesChanges) {
  auto kb = StartKb();
  EXPECT_FALSE(kb->Catalogue.HasCurrentGroup());
  EXPECT_TRUE(kb->Catalogue.IsReadOnlyGroup());
  EXPECT_EQ(kb->TopicList.ViewRowCount(), 0);
  EXPECT_FALSE(MayChangePosts(*kb));
  EXPECT_EQ(frontEnd.LastStatus(), "Shared/Parked group cannot be modified.");
  EXPECT_EQ(kb->CaptionText(), "Brindle v2.33");
}

TEST_F(KnowledgeBaseTest, GroupChangeAsksRunningOperationsToEnd) {
  WriteTwoGroups();
  auto kb = StartKb();
  kb->Operations().Run(TOperationKind::Search, [&] {
    kb->GroupItemClick(2);
    EXPECT_TRUE(kb->Operations().Stopping());
  });
  EXPECT_EQ(kb->CheckedGroupNumber(), 2);
  EXPECT_THAT(EntriesOf(kb->TopicList.Entries()), ElementsAre("C_000001 : in two"));
}

TEST_F(KnowledgeBaseTest, ShutdownDeletesTempEdit) {
  WriteBytes(home / "TempEdit.txt", "left from an earlier run");
  auto kb = StartKb();
  kb->Shutdown();
  EXPECT_FALSE(PathExists(home / "TempEdit.txt"));
}

TEST_F(KnowledgeBaseTest, SharedFingerprintsAreKeyedByTheirFirstWord) {
  WriteBytes(home / "ShareMD5List.ini", "bbb 2\r\naaa 1\r\nbbb 3\r\nAAA 4\r\n");
  auto kb = StartKb();
  const TStrList& list = kb->SharedFingerprints;
  ASSERT_EQ(list.Count(), 4);  // loaded as written, then sorted case-sensitively
  // Capitals sort before small letters, so "AAA 4" comes first and stays a different key from
  // "aaa". Both bbb lines are kept, which makes four entries.
  EXPECT_EQ(list.Get(0), "AAA 4");
  int index = -1;
  EXPECT_TRUE(list.Find("aaa", index));
  EXPECT_EQ(list.Get(index), "aaa 1");
}

// A parked group: its topic list and posts come from the library pair.
class ParkedGroupTest : public TKbTest {
 protected:
  void SetUp() override {
    TKbTest::SetUp();
    WriteGroups("[Old]\r\nFolder=old\r\nPacked=On\r\n[Notes]\r\nFolder=notes\r\n");
    kb = StartKb();
    TBigLib writer;
    writer.IndexFileName = kb->Catalogue.GroupLibIndexPath();
    writer.DataFileName = kb->Catalogue.GroupLibDataPath();
    writer.CreateMode = true;
    MakeDirPath(kb->Catalogue.PackedLibsDir());
    writer.Open();
    EXPECT_EQ(writer.AddData("C_000001", "first\r\n", "One"), std::nullopt);
    EXPECT_EQ(writer.AddData("C_000002", "second\r\n", "Two * with a star"), std::nullopt);
    writer.Close();
    kb->SelectGroupByNumber(1);
  }
  std::unique_ptr<TKnowledgeBase> kb;
};

TEST_F(ParkedGroupTest, ListsAndReadsFromTheLibrary) {
  EXPECT_THAT(EntriesOf(kb->TopicList.Entries()),
              ElementsAre("C_000002 : Two * with a star", "C_000001 : One"));
  EXPECT_EQ(ReadPostText(*kb, "c_000001 "), "first\r\n");
  EXPECT_EQ(ReadPostText(*kb, "C_000001", 3), "fir");  // the first bytes only

  const TPostToOpen view = PostToEdit(*kb, "C_000002");
  EXPECT_TRUE(view.ReadOnly);
  EXPECT_EQ(view.FileName, home / "TempEdit.txt");
  EXPECT_EQ(ReadBytes(view.FileName), "second\r\n");

  // A post the library lacks shows empty.
  PostToView(*kb, "C_000009");
  EXPECT_EQ(ReadBytes(home / "TempEdit.txt"), "");
}

TEST_F(ParkedGroupTest, RefusesChanges) {
  TOpenPost post;
  TPostChanges changes;
  changes.Title = "t";
  const TSaveResult result = SavePost(*kb, post, changes);
  EXPECT_FALSE(result.Saved);
  EXPECT_EQ(result.Status, "Cannot save to a parked group.");
  // C_000003 is the number a new post would get after the two in the library.
  EXPECT_FALSE(PathExists(home / "old/C_000003.txt"));
  EXPECT_FALSE(MayChangePosts(*kb));
}

// While the parked group is current, a post of a folder group (a hit of a search of every
// group) is saved into its own folder; the parked group's posts, in its folder or copied out,
// stay refused, also as a new post offered when another program changed the post.
TEST_F(ParkedGroupTest, APostOfAFolderGroupIsSavedIntoThatGroup) {
  // The folder group's post has the name of a parked one with another title.
  WriteBytes(home / "notes/Index.txt", "C_000001 : Notes one\r\n");
  WriteBytes(home / "notes/C_000001.txt", "notes text\r\n");
  WriteBytes(home / "old/C_000001.txt", "first\r\n");  // parking keeps the files
  TPostChanges changes;
  changes.Title = "Notes one, retitled";
  changes.Body = "new notes text\r\n";
  changes.TitleChanged = changes.BodyChanged = true;

  TOpenPost notes{home / "notes/C_000001.txt", 0};
  GuardOpenPost(notes, "Notes one");
  const TSaveResult saved = SavePost(*kb, notes, changes);
  EXPECT_TRUE(saved.Saved) << saved.Status;
  EXPECT_EQ(ReadBytes(home / "notes/C_000001.txt"), "new notes text\r\n");
  EXPECT_EQ(ReadBytes(home / "notes/Index.txt"), "C_000001 : Notes one, retitled\r\n");
  // Its listed title is its own folder's, not the parked list's "One": nothing is asked.
  EXPECT_THAT(frontEnd.events, ::testing::Each(::testing::Not(::testing::StartsWith("choice: "))));
  EXPECT_EQ(kb->Catalogue.CurrentGroup(), 1);
  EXPECT_THAT(EntriesOf(kb->TopicList.Entries()),
              ElementsAre("C_000002 : Two * with a star", "C_000001 : One"));

  for (const std::string& file : {home / "old/C_000001.txt", kb->TempEditFile()}) {
    SCOPED_TRACE(file);
    WriteBytes(file, "first\r\n");
    TOpenPost parked{file, 0};
    const TSaveResult refused = SavePost(*kb, parked, changes);
    EXPECT_FALSE(refused.Saved);
    EXPECT_EQ(refused.Status, "Cannot save to a parked group.");
    EXPECT_EQ(ReadBytes(file), "first\r\n");
  }

  // Another program changed the folder group's post; "save mine as a new post" would add it
  // to the current, parked, group.
  WriteBytes(home / "notes/C_000001.txt", "their longer notes text\r\n");
  frontEnd.choiceAnswers = {2};
  const TSaveResult asNew = SavePost(*kb, notes, changes);
  EXPECT_FALSE(asNew.Saved);
  EXPECT_EQ(asNew.Status, "Cannot save to a parked group.");
  EXPECT_FALSE(PathExists(home / "old/C_000003.txt"));
}

TEST_F(ParkedGroupTest, DamagedLibraryGivesEmptyPostsOrTheDecodeError) {
  const std::string data = ReadBytes(kb->Catalogue.GroupLibDataPath());
  // Truncated data file: the cut record reads short or raises the decode error.
  WriteBytes(kb->Catalogue.GroupLibDataPath(), data.substr(0, data.size() - 5));
  kb->SelectGroupByNumber(1);
  EXPECT_EQ(kb->TopicList.Entries().Count(), 2);
  EXPECT_EQ(ReadPostText(*kb, "C_000001"), "first\r\n");
  try {
    EXPECT_NE(ReadPostText(*kb, "C_000002"), "second\r\n");
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "SDecomp: Data Error!");
  }

  // An index that is no index: its lines are used as read and give no posts.
  WriteBytes(kb->Catalogue.GroupLibIndexPath(), "\x01garbage\x7f\r\nmore*junk\r\n");
  kb->SelectGroupByNumber(1);
  EXPECT_EQ(ReadPostText(*kb, "C_000001"), "");

  // A truncated index.
  WriteBytes(kb->Catalogue.GroupLibIndexPath(), "");
  kb->SelectGroupByNumber(1);
  EXPECT_EQ(kb->TopicList.Entries().Count(), 0);
}

}  // namespace
}  // namespace brindle::test
