#include "catalogue/deleted_posts.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/group_commands.h"
#include "catalogue/parking.h"
#include "catalogue/post_operations.h"
#include "catalogue/topic_entry.h"
#include "index/folder_journal.h"
#include "kb_fixture.h"
#include "support/child_process.h"
#include "util/strtools.h"

namespace brindle::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Two groups of posts and a desktop trash of the test's own ($XDG_DATA_HOME/Trash).
class DeletedPostsTest : public TKbTest {
 protected:
  void SetUp() override {
    TKbTest::SetUp();
    if (const char* saved = std::getenv("XDG_DATA_HOME"))
      savedDataHome_ = saved;
    ::setenv("XDG_DATA_HOME", (data / "share").c_str(), 1);
    frontEnd.useDesktopTrash = true;
    WriteGroups("[Notes]\r\nFolder=notes\r\n[Tips]\r\nFolder=tips\r\nBasePage=http://x/\r\n");
    WriteBytes(Notes() + "Index.txt",
               "C_000003 : Third\r\nC_000002 : Second\r\nC_000001 : First\r\n");
    for (const char* name : {"C_000001", "C_000002", "C_000003"})
      WriteBytes(Notes() + name + ".txt", std::string("text of ") + name + "\r\n");
    WriteBytes(home / "tips/Index.txt", "C_000001 : A tip\r\n");
    WriteBytes(home / "tips/C_000001.txt", "tip");
  }
  void TearDown() override {
    if (savedDataHome_)
      ::setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  std::string Notes() const { return home / "notes/"; }
  std::string Trash() const { return data / "share/Trash/"; }

  // Deletes post `name` of the current group, agreeing to the question.
  void Delete(TKnowledgeBase& kb, const std::string& name) {
    frontEnd.yesNoAnswers = {true};
    ASSERT_TRUE(DeletePost(kb, name));
  }
  static std::vector<std::string> Names(const std::vector<TDeletedItem>& items) {
    std::vector<std::string> names;
    for (const TDeletedItem& item : items)
      names.push_back(item.Record.Name);
    return names;
  }

  TTempDir data;

 private:
  std::optional<std::string> savedDataHome_;
};

TEST_F(DeletedPostsTest, UndoBringsDeletesBackInTurnWithTheirNamesAndTitles) {
  auto kb = StartKb();
  Delete(*kb, "C_000002");
  Delete(*kb, "C_000003");
  EXPECT_FALSE(PathExists(Notes() + "C_000003.txt"));
  EXPECT_EQ(ReadBytes(Notes() + "Index.txt"), "C_000001 : First\r\n");

  ASSERT_TRUE(UndoDelete(*kb));
  EXPECT_EQ(ReadBytes(Notes() + "Index.txt"), "C_000003 : Third\r\nC_000001 : First\r\n");
  EXPECT_EQ(ReadBytes(Notes() + "C_000003.txt"), "text of C_000003\r\n");
  EXPECT_EQ(frontEnd.LastStatus(), "Brought back from the trash: 1.");
  ASSERT_TRUE(UndoDelete(*kb));
  EXPECT_EQ(
      EntriesOf(kb->TopicList.Entries()),
      (std::vector<std::string>{"C_000003 : Third", "C_000002 : Second", "C_000001 : First"}));
  // Nothing is left in the trash, nor in the records, and nothing more to undo.
  EXPECT_TRUE(DeletedItems(*kb).empty());
  EXPECT_TRUE(std::filesystem::is_empty(Trash() + "files"));
  EXPECT_FALSE(CanUndoDelete(*kb));
  EXPECT_FALSE(UndoDelete(*kb));
  EXPECT_EQ(frontEnd.LastStatus(), "Nothing to undo.");
}

// A listed post without a file goes without the trash; undone, its entry comes back alone.
TEST_F(DeletedPostsTest, UndoOfAnEmptyPostBringsBackItsEntry) {
  std::filesystem::remove(Notes() + "C_000002.txt");
  auto kb = StartKb();
  Delete(*kb, "C_000002");
  EXPECT_THAT(frontEnd.events, Contains("question: Delete this empty post? -> yes"));
  EXPECT_TRUE(DeletedItems(*kb).empty());
  ASSERT_TRUE(UndoDelete(*kb));
  EXPECT_EQ(ReadBytes(Notes() + "Index.txt"),
            "C_000003 : Third\r\nC_000002 : Second\r\nC_000001 : First\r\n");
  EXPECT_FALSE(PathExists(Notes() + "C_000002.txt"));
}

TEST_F(DeletedPostsTest, UndoAfterAGroupChangeRestoresIntoThePostsOwnGroup) {
  auto kb = StartKb(1);
  Delete(*kb, "C_000001");
  kb->GroupItemClick(2);
  ASSERT_TRUE(UndoDelete(*kb));
  EXPECT_EQ(ReadBytes(Notes() + "Index.txt"),
            "C_000003 : Third\r\nC_000002 : Second\r\nC_000001 : First\r\n");
  EXPECT_EQ(ReadBytes(Notes() + "C_000001.txt"), "text of C_000001\r\n");
  // The current group's list is untouched.
  EXPECT_THAT(EntriesOf(kb->TopicList.Entries()), ElementsAre("C_000001 : A tip"));

  // In a group not current, a name taken meanwhile (here by a file of its own) is replaced by
  // the next free one of that group's list.
  kb->GroupItemClick(1);
  Delete(*kb, "C_000003");
  kb->GroupItemClick(2);
  WriteBytes(Notes() + "C_000003.txt", "another");
  ASSERT_TRUE(UndoDelete(*kb));
  EXPECT_EQ(ReadBytes(Notes() + "C_000004.txt"), "text of C_000003\r\n");
  EXPECT_EQ(ReadBytes(Notes() + "C_000003.txt"), "another");
  EXPECT_EQ(ReadBytes(Notes() + "Index.txt"),
            "C_000004 : Third\r\nC_000002 : Second\r\nC_000001 : First\r\n");
}

TEST_F(DeletedPostsTest, TheListShowsThisKnowledgeBasesDeletesNewestFirst) {
  auto kb = StartKb();
  Delete(*kb, "C_000001");
  Delete(*kb, "C_000003");
  const std::vector<TDeletedItem> items = DeletedItems(*kb);
  ASSERT_EQ(Names(items), (std::vector<std::string>{"C_000003", "C_000001"}));
  EXPECT_EQ(items[0].Record.Title, "Third");
  EXPECT_EQ(items[0].Record.Group.Name, "Notes");
  EXPECT_EQ(items[0].Record.Folder, Notes());
  EXPECT_EQ(items[0].Size, 18);

  // Brought back from the list: the other stays listed there.
  EXPECT_EQ(RestoreDeleted(*kb, {items[1].Record}), 1);
  EXPECT_EQ(Names(DeletedItems(*kb)), std::vector<std::string>{"C_000003"});
  EXPECT_EQ(kb->TopicList.FindPostName("C_000001"), 1);
}

TEST_F(DeletedPostsTest, ARestoredNameTakenMeanwhileGetsTheNextFreeName) {
  auto kb = StartKb();
  Delete(*kb, "C_000003");
  // A new post takes the freed name.
  TOpenPost post;
  TPostChanges changes{"Newer", "new text", true, true};
  ASSERT_TRUE(SavePost(*kb, post, changes).Saved);
  ASSERT_EQ(kb->TopicList.FindPostName("C_000003"), 0);

  ASSERT_EQ(RestoreDeleted(*kb, {DeletedItems(*kb).at(0).Record}), 1);
  EXPECT_EQ(ReadBytes(Notes() + "C_000003.txt"), "new text");
  EXPECT_EQ(ReadBytes(Notes() + "C_000004.txt"), "text of C_000003\r\n");
  EXPECT_EQ(TopicTitle(kb->TopicList.Entries().Get(kb->TopicList.FindPostName("C_000004"))),
            "Third");
  EXPECT_THAT(frontEnd.messages,
              Contains("The name C_000003 is taken now: the post \"Third\" is back as C_000004."));
}

TEST_F(DeletedPostsTest, AFilePutBackByHandIsListedWithItsTitleByTheNextStart) {
  {
    auto kb = StartKb();
    Delete(*kb, "C_000002");
  }
  // A file manager restores it: the file goes back, the info stays or goes as it likes.
  std::filesystem::rename(Trash() + "files/C_000002.txt", Notes() + "C_000002.txt");
  // A file nobody recorded: its first line is its title.
  WriteBytes(Notes() + "C_000007.txt", "\r\n\r\n  Pasted by hand  \r\nsecond line\r\n");
  // Files that are no posts of the list's form stay unlisted.
  WriteBytes(Notes() + "two words.txt", "x");
  WriteBytes(Notes() + "C_000008.txt.tmp~1-1", "x");
  std::filesystem::create_directories(Notes() + "folder.txt");

  auto kb = StartKb();
  EXPECT_EQ(EntriesOf(kb->TopicList.Entries()),
            (std::vector<std::string>{"C_000007 : Pasted by hand", "C_000003 : Third",
                                      "C_000002 : Second", "C_000001 : First"}));
  EXPECT_EQ(ReadBytes(Notes() + "Index.txt"),
            "C_000007 : Pasted by hand\r\nC_000003 : Third\r\nC_000002 : Second\r\nC_000001 : "
            "First\r\n");
  // The record of the post put back is gone.
  EXPECT_TRUE(TDeletedRecords::Read().empty());
}

// A start keeps the look of a folder whose post files are all listed once the folder has been
// unchanged for a while, so the next start need not read it; a file that comes later changes
// the folder, and the next start reads it and lists the file.
TEST_F(DeletedPostsTest, AFolderKeptAsListedIsReadAgainOnceItChanges) {
  TTempDir cache;
  const auto start = [&] {
    auto kb = std::make_unique<TKnowledgeBase>(frontEnd);
    kb->SearchIndexFolder = cache.Path();
    kb->Start(std::nullopt);
    return kb;
  };
  const std::string kept = cache / "listed-folders";
  start();
  EXPECT_FALSE(PathExists(kept)) << "a folder changed just now is not kept";
  const timespec minuteAgo{::time(nullptr) - 60, 0};
  const timespec times[2] = {minuteAgo, minuteAgo};
  ASSERT_EQ(::utimensat(AT_FDCWD, home.Path().c_str(), times, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, (home / "notes").c_str(), times, 0), 0);
  EXPECT_EQ(start()->TopicList.Entries().Count(), 3);
  EXPECT_EQ(ReadBytes(kept).rfind(Notes() + "\t", 0), 0u) << ReadBytes(kept);
  EXPECT_EQ(start()->TopicList.Entries().Count(), 3);

  WriteBytes(Notes() + "C_000009.txt", "Put back by hand\r\n");
  const auto kb = start();
  EXPECT_EQ(kb->TopicList.Entries().Count(), 4);
  EXPECT_EQ(std::string(kb->TopicList.Entries().Get(0)), "C_000009 : Put back by hand");
}

// A journal that tells what the test says changed since its one clock.
class TToldJournal : public TFolderJournal {
 public:
  std::optional<std::string> Clock(const std::string&) override {
    return answers ? std::optional<std::string>("c:1") : std::nullopt;
  }
  std::optional<TJournalChanges> ChangedSince(const std::string&,
                                              const std::string& clock) override {
    if (!answers || clock != "c:1")
      return std::nullopt;
    return TJournalChanges{"c:2", told};
  }
  bool answers = true;
  std::vector<std::string> told;
};

// With a change journal a start keeps the look of a folder just read (though it changed just
// now) with the journal's clock, and the next start reads the folder again only when the
// journal names a post file among the changes, cannot tell, or the list changed: a change
// of other files alone (Watchman's cookies) leaves the folder unread.
TEST_F(DeletedPostsTest, AKeptLookHoldsWhileTheJournalNamesNoPostFile) {
  const struct {
    const char* what;
    std::vector<std::string> told;
    bool answers;
    bool listChanged;
    int entries;  // after the second start
  } cases[] = {
      {"only other files changed", {".watchman-cookie-a-1-2", "notes.ini"}, true, false, 3},
      {"a post file changed", {".watchman-cookie-a-1-2", "C_000009.txt"}, true, false, 4},
      {"the journal cannot tell", {}, false, false, 4},
      {"the list changed", {"Index.txt"}, true, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir cache;
    const auto journal = std::make_shared<TToldJournal>();
    const auto start = [&] {
      auto kb = std::make_unique<TKnowledgeBase>(frontEnd);
      kb->SearchIndexFolder = cache.Path();
      kb->SearchIndexJournal = journal;
      kb->Start(std::nullopt);
      return kb;
    };
    EXPECT_EQ(start()->TopicList.Entries().Count(), 3);
    ASSERT_TRUE(PathExists(cache / "listed-folders"));
    // The journal is told of a change; an unlisted post file is there either way, so that
    // reading the folder shows.
    WriteBytes(Notes() + "C_000009.txt", "Put back by hand\r\n");
    if (c.listChanged) {
      WriteBytes(Notes() + "Index.txt",
                 "C_000003 : Third\r\nC_000002 : Second\r\nC_000001 : First\r\n\r\n");
    }
    journal->told = c.told;
    journal->answers = c.answers;
    EXPECT_EQ(start()->TopicList.Entries().Count(), c.entries);
    std::filesystem::remove(Notes() + "C_000009.txt");
    WriteBytes(Notes() + "Index.txt",
               "C_000003 : Third\r\nC_000002 : Second\r\nC_000001 : First\r\n");
  }
}

TEST_F(DeletedPostsTest, APostPutBackIntoAnotherGroupsFolderIsListedByTheNextWriter) {
  auto kb = StartKb(1);
  Delete(*kb, "C_000001");
  kb->GroupItemClick(2);
  std::filesystem::rename(Trash() + "files/C_000001.txt", Notes() + "C_000001.txt");
  kb->LockForWriting();
  EXPECT_EQ(ReadBytes(Notes() + "Index.txt"),
            "C_000003 : Third\r\nC_000002 : Second\r\nC_000001 : First\r\n");

  // A file nobody recorded, copied into a group that is not current, is listed when the group
  // opens.
  WriteBytes(Notes() + "C_000005.txt", "Copied in\r\n");
  kb->LockForWriting();
  EXPECT_EQ(kb->TopicList.Entries().Count(), 1);
  kb->GroupItemClick(1);
  EXPECT_EQ(EntriesOf(kb->TopicList.Entries()).front(), "C_000005 : Copied in");
}

TEST_F(DeletedPostsTest, TrashEntriesThisKnowledgeBaseDidNotRecordAreNeverListed) {
  // Another program's entry, and one of another knowledge base under the same name as ours.
  auto kb = StartKb();
  WriteBytes(home / "elsewhere/C_000003.txt", "another's");
  ASSERT_TRUE(MoveToDesktopTrash(home / "elsewhere/C_000003.txt"));
  EXPECT_TRUE(DeletedItems(*kb).empty());

  Delete(*kb, "C_000003");
  ASSERT_EQ(DeletedItems(*kb).size(), 1u);
  EXPECT_EQ(DeletedItems(*kb)[0].Record.Entries.at(0).Name, "C_000003 2.txt");
  // Our entry emptied by the desktop, and another's of that name put in its place: the record
  // no longer counts, and nothing is brought back from another's entry.
  const TDeletedRecord ours = DeletedItems(*kb)[0].Record;
  std::filesystem::remove(Trash() + "files/C_000003 2.txt");
  std::filesystem::rename(Trash() + "files/C_000003.txt", Trash() + "files/C_000003 2.txt");
  std::filesystem::rename(Trash() + "info/C_000003.txt.trashinfo",
                          Trash() + "info/C_000003 2.txt.trashinfo");
  EXPECT_TRUE(DeletedItems(*kb).empty());
  EXPECT_EQ(RestoreDeleted(*kb, {ours}), 0);
  EXPECT_FALSE(PathExists(Notes() + "C_000003.txt"));
  EXPECT_EQ(ReadBytes(Trash() + "files/C_000003 2.txt"), "another's");
}

TEST_F(DeletedPostsTest, ErasingAsksAndRemovesOnlyTheRecordedEntries) {
  auto kb = StartKb();
  Delete(*kb, "C_000001");
  const std::vector<TDeletedItem> items = DeletedItems(*kb);
  frontEnd.yesNoAnswers = {false};
  EXPECT_EQ(EraseDeleted(*kb, {items[0].Record}), 0);
  EXPECT_EQ(DeletedItems(*kb).size(), 1u);
  frontEnd.yesNoAnswers = {true};
  EXPECT_EQ(EraseDeleted(*kb, {items[0].Record}), 1);
  EXPECT_THAT(frontEnd.events,
              Contains("question: Remove 1 deleted posts from the trash for good? -> yes"));
  EXPECT_TRUE(DeletedItems(*kb).empty());
  EXPECT_FALSE(PathExists(Trash() + "files/C_000001.txt"));
  EXPECT_FALSE(PathExists(Trash() + "info/C_000001.txt.trashinfo"));
  EXPECT_FALSE(UndoDelete(*kb));
}

// Killed after the record and the trash info were written, before the file moved: the post is
// still listed, and the next writer forgets the record and the info.
TEST_F(DeletedPostsTest, ADeleteKilledBeforeItsFileMovedLeavesNothingBehind) {
  const std::string info = Trash() + "info/C_000001.txt.trashinfo";
  const TTrashEntry entry{"C_000001.txt", Notes() + "C_000001.txt", "2027-01-05T03:03:27"};
  WriteBytes(info, "[Trash Info]\nPath=" + entry.OriginalPath +
                       "\nDeletionDate=" + entry.DeletionDate + "\n");
  // Another program's info of the same name as another record's, its file still to come.
  const TTrashEntry others{"C_000002.txt", Notes() + "C_000002.txt", "2027-01-05T03:03:27"};
  WriteBytes(Trash() + "info/C_000002.txt.trashinfo",
             "[Trash Info]\nPath=/elsewhere/C_000002.txt\nDeletionDate=2027-01-05T03:03:27\n");
  {
    const TWriteLock lock = Lock();
    TDeletedRecord record;
    record.Folder = Notes();
    record.Name = "C_000001";
    record.Title = "First";
    record.Entries = {entry};
    TDeletedRecords::Add(lock, record);
    record.Name = "C_000002";
    record.Entries = {others};
    TDeletedRecords::Add(lock, record);
  }
  auto kb = StartKb();
  kb->LockForWriting();
  EXPECT_TRUE(TDeletedRecords::Read().empty());
  EXPECT_FALSE(PathExists(info));
  EXPECT_TRUE(PathExists(Trash() + "info/C_000002.txt.trashinfo"));
  EXPECT_EQ(kb->TopicList.Entries().Count(), 3);
}

// A record's title may hold any byte (another program, or an older one, wrote the records
// file): the entry it comes back with is one plain line.
TEST_F(DeletedPostsTest, ARestoredTitleIsListedOnOnePlainLine) {
  auto kb = StartKb();
  Delete(*kb, "C_000002");
  TDeletedRecord record = TDeletedRecords::Read().at(0);
  {
    const TWriteLock lock = Lock();
    TDeletedRecords::RemoveIf(lock, [&](const TDeletedRecord& r) { return r == record; });
    record.Title = std::string("back\0\x1b[2J\r\nC_000009 : forged", 28);
    TDeletedRecords::Add(lock, record);
  }
  EXPECT_EQ(RestoreDeleted(*kb, {record}), 1);
  EXPECT_EQ(ReadBytes(Notes() + "Index.txt"),
            "C_000003 : Third\r\nC_000002 : back  [2J  C_000009 : forged\r\nC_000001 : First\r\n");
}

TEST_F(DeletedPostsTest, ATrashThatFailsLeavesThePostAndNoRecord) {
  auto kb = StartKb();
  frontEnd.trashWorks = false;
  frontEnd.yesNoAnswers = {true};
  EXPECT_FALSE(DeletePost(*kb, "C_000001"));
  EXPECT_TRUE(TDeletedRecords::Read().empty());
  EXPECT_FALSE(CanUndoDelete(*kb));
}

TEST_F(DeletedPostsTest, ADeletedGroupIsAddedBackWithItsFolderAndSettings) {
  auto kb = StartKb(2);
  frontEnd.yesNoAnswers = {true, true};
  ASSERT_TRUE(DeleteCurrentGroup(*kb, TAnswerCheck::AlreadyConfirmed));
  ASSERT_EQ(kb->Catalogue.GroupCount(), 1);
  const std::vector<TDeletedItem> items = DeletedItems(*kb);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Record.Kind, TDeletedRecord::TKind::Group);
  EXPECT_EQ(items[0].Record.Group.Name, "Tips");

  EXPECT_EQ(RestoreDeleted(*kb, {items[0].Record}), 1);
  ASSERT_EQ(kb->Catalogue.GroupCount(), 2);
  EXPECT_EQ(kb->Catalogue.Group(2).Folder, "tips");
  EXPECT_EQ(kb->Catalogue.Group(2).BasePage, "http://x/");
  EXPECT_EQ(kb->Catalogue.CurrentGroup(), 2);
  EXPECT_THAT(EntriesOf(kb->TopicList.Entries()), ElementsAre("C_000001 : A tip"));
  EXPECT_EQ(ReadBytes(home / "tips/C_000001.txt"), "tip");
  EXPECT_TRUE(DeletedItems(*kb).empty());
}

TEST_F(DeletedPostsTest, AParkedGroupComesBackWithItsLibraryPair) {
  std::string index;
  for (int number = 100; number >= 1; --number) {
    const std::string name = "C_" + ZeroPad(std::to_string(number), 6);
    index += name + " : Tip " + std::to_string(number) + "\r\n";
    WriteBytes(home / ("tips/" + name + ".txt"), "tip " + std::to_string(number));
  }
  WriteBytes(home / "tips/Index.txt", index);
  auto kb = StartKb(2);
  frontEnd.yesNoAnswers = {true};
  ASSERT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  frontEnd.yesNoAnswers = {true, true};
  ASSERT_TRUE(DeleteCurrentGroup(*kb, TAnswerCheck::AlreadyConfirmed));
  EXPECT_FALSE(PathExists(home / "PackedLibs/tips.Idx"));
  const std::vector<TDeletedItem> items = DeletedItems(*kb);
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].Record.Entries.size(), 2u);

  EXPECT_EQ(RestoreDeleted(*kb, {items[0].Record}), 1);
  EXPECT_TRUE(PathExists(home / "PackedLibs/tips.Idx"));
  EXPECT_TRUE(PathExists(home / "PackedLibs/tips.Lib"));
  EXPECT_TRUE(kb->Catalogue.IsParkedGroup());
  EXPECT_EQ(kb->TopicList.Entries().Count(), 100);
  EXPECT_EQ(ReadPostText(*kb, "C_000042"), "tip 42");
}

// A front end whose trash stops the process at a step of a move, until the test kills it: a
// delete cut between its steps.
class TStoppingTrash : public TScriptedFrontEnd {
 public:
  enum class TStep { BeforeRecord, AfterRecord, AfterMove };
  TStep stopAt = TStep::AfterMove;
  std::function<void()> stop;
  std::optional<TTrashEntry> MoveToTrash(const std::string& path,
                                         const TBeforeTrashMove& beforeMove) override {
    std::optional<TTrashEntry> entry =
        TScriptedFrontEnd::MoveToTrash(path, [&](const TTrashEntry& chosen) {
          if (stopAt == TStep::BeforeRecord)
            stop();
          beforeMove(chosen);
          if (stopAt == TStep::AfterRecord)
            stop();
        });
    if (entry && stopAt == TStep::AfterMove)
      stop();
    return entry;
  }
};

// Runs `command` over a started knowledge base (group `group`) in a child process whose trash
// stops at `step`, and kills the child there.
void KillAtTrashStep(TStoppingTrash::TStep step, int group,
                     const std::function<void(TKnowledgeBase&)>& command) {
  test::TChildProcess child([&](const std::function<void()>& ready) {
    TStoppingTrash stopping;
    stopping.useDesktopTrash = true;
    stopping.yesNoAnswers = {true, true};
    stopping.stopAt = step;
    stopping.stop = ready;
    TKnowledgeBase kb(stopping);
    kb.Start(group);
    command(kb);
    return 0;
  });
  ASSERT_TRUE(child.Ready());
  child.Kill();
}

// A post delete killed before the trash's info of its entry is written, or after its record
// and before its file moved, leaves the post listed and nothing of its own in the trash once
// the next start has settled it; another program's pending entry stays.
TEST_F(DeletedPostsTest, APostDeleteKilledBeforeItsFileMovedLeavesNoInfo) {
  for (const auto step :
       {TStoppingTrash::TStep::BeforeRecord, TStoppingTrash::TStep::AfterRecord}) {
    SCOPED_TRACE(static_cast<int>(step));
    std::filesystem::remove_all(Trash());
    const std::string others = Trash() + "info/elsewhere.txt.trashinfo";
    WriteBytes(others, "[Trash Info]\nPath=/elsewhere.txt\nDeletionDate=2027-01-05T03:03:27\n");
    KillAtTrashStep(step, 1, [](TKnowledgeBase& kb) { DeletePost(kb, "C_000002"); });

    auto kb = StartKb();
    EXPECT_EQ(kb->TopicList.Entries().Count(), 3);
    EXPECT_EQ(ReadBytes(Notes() + "C_000002.txt"), "text of C_000002\r\n");
    EXPECT_TRUE(TDeletedRecords::Read().empty());
    EXPECT_TRUE(DeletedItems(*kb).empty());
    std::vector<std::string> infos;
    for (const auto& entry : std::filesystem::directory_iterator(Trash() + "info"))
      infos.push_back(entry.path().filename().string());
    EXPECT_THAT(infos, ElementsAre("elsewhere.txt.trashinfo"));
  }
}

// A group delete killed after its folder went to the trash and before its section left the
// groups file is finished by the next start, which says so; the group then comes back from
// the deleted list with its posts. A folder that holds anything again keeps its group.
TEST_F(DeletedPostsTest, AGroupDeleteKilledAfterItsFolderMovedIsFinishedByTheNextStart) {
  const struct {
    const char* what;
    std::function<void()> afterKill;
    bool finished;
  } cases[] = {
      {"folder gone", [] {}, true},
      {"folder made again, empty", [&] { std::filesystem::create_directories(home / "tips"); },
       true},
      {"folder made again, with a post",
       [&] {
         WriteBytes(home / "tips/Index.txt", "C_000001 : New\r\n");
         WriteBytes(home / "tips/C_000001.txt", "new");
       },
       false},
  };
  const std::string groups =
      "[Notes]\r\nFolder=notes\r\n[Tips]\r\nFolder=tips\r\nBasePage=http://x/\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data / "share");
    std::filesystem::remove(TDeletedRecords::FilePath());
    WriteGroups(groups);
    WriteBytes(home / "tips/Index.txt", "C_000001 : A tip\r\n");
    WriteBytes(home / "tips/C_000001.txt", "tip");
    KillAtTrashStep(TStoppingTrash::TStep::AfterMove, 2, [](TKnowledgeBase& kb) {
      DeleteCurrentGroup(kb, TAnswerCheck::AlreadyConfirmed);
    });
    // Cut between the steps: the folder in the trash, the group still listed.
    ASSERT_FALSE(PathExists(home / "tips"));
    ASSERT_EQ(ReadBytes(home / "Brindle.ini"), groups);
    c.afterKill();

    frontEnd.messages.clear();
    auto kb = StartKb(2);
    const std::string told =
        "The deletion of the group \"Tips\" was cut short; it is finished now. Deleted Posts "
        "brings the group back from the trash.";
    if (!c.finished) {
      EXPECT_EQ(kb->Catalogue.GroupCount(), 2);
      EXPECT_THAT(frontEnd.messages, ::testing::Not(Contains(told)));
      EXPECT_EQ(ReadBytes(home / "tips/C_000001.txt"), "new");
      continue;
    }
    EXPECT_THAT(frontEnd.messages, Contains(told));
    EXPECT_EQ(ReadBytes(home / "Brindle.ini"), "[Notes]\r\nFolder=notes\r\n");
    ASSERT_EQ(kb->Catalogue.GroupCount(), 1);
    EXPECT_EQ(kb->Catalogue.GroupName(), "Notes");
    const std::vector<TDeletedItem> items = DeletedItems(*kb);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(RestoreDeleted(*kb, {items[0].Record}), 1);
    ASSERT_EQ(kb->Catalogue.GroupCount(), 2);
    EXPECT_EQ(kb->Catalogue.Group(2).BasePage, "http://x/");
    EXPECT_THAT(EntriesOf(kb->TopicList.Entries()), ElementsAre("C_000001 : A tip"));
    EXPECT_EQ(ReadBytes(home / "tips/C_000001.txt"), "tip");
  }
}

TEST_F(DeletedPostsTest, AGroupWhoseNameIsTakenAgainStaysDeleted) {
  auto kb = StartKb(2);
  frontEnd.yesNoAnswers = {true, true};
  ASSERT_TRUE(DeleteCurrentGroup(*kb, TAnswerCheck::AlreadyConfirmed));
  ASSERT_TRUE(CreateGroup(*kb, "Tips", "other"));
  EXPECT_EQ(RestoreDeleted(*kb, {DeletedItems(*kb).at(0).Record}), 0);
  EXPECT_THAT(frontEnd.messages, Contains("The group \"Tips\" cannot be added back: its name or "
                                          "folder is used by another group now."));
  EXPECT_EQ(DeletedItems(*kb).size(), 1u);
}

// Titles and folders may hold any byte: each comes back from the records file as it was.
TEST_F(DeletedPostsTest, RecordsKeepEveryByteOfTheirValues) {
  const TWriteLock lock = Lock();
  TDeletedRecord record;
  record.Time = 1767582585;
  record.Folder = home / "odd\tfolder%41/";
  record.Name = "C_000001";
  record.Title = std::string("tab\there, %25, \x1a, \x1b[31m, \xff\xfe, \0nul", 33) + "=x";
  record.Group.Name = "grp\r\nname";
  record.Entries = {{"C_000001 2.txt", "/a/b\nc", "2027-01-05T03:03:27"}};
  TDeletedRecords::Add(lock, record);
  TDeletedRecord group;
  group.Kind = TDeletedRecord::TKind::Group;
  group.Folder = home / "g/";
  group.Group = {"G", "Posts\\G", "p", "l", "b", "c", "On", "lib", ""};
  group.Entries = {{"G.Idx", home / "G.Idx", "d1"}, {"G.Lib", home / "G.Lib", "d2"}};
  TDeletedRecords::Add(lock, group);
  EXPECT_THAT(TDeletedRecords::Read(), ElementsAre(record, group));
  // A line of another form, and one cut short by a kill, are skipped, and a write keeps the
  // former.
  const std::string file = TDeletedRecords::FilePath();
  WriteBytes(file, ReadBytes(file) + "later\tkind=1\n" + "post\ttime=1\tfolder=/x/\tname=C");
  EXPECT_THAT(TDeletedRecords::Read(), ElementsAre(record, group));
  TDeletedRecords::RemoveIf(lock, [&](const TDeletedRecord& r) { return r == record; });
  EXPECT_THAT(TDeletedRecords::Read(), ElementsAre(group));
  EXPECT_NE(ReadBytes(file).find("\nlater\tkind=1\n"), std::string::npos);
}

}  // namespace
}  // namespace brindle::test
