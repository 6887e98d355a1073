#include "catalogue/post_store.h"
#include "util/post_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "catalogue/change_journal.h"
#include "catalogue/post_operations.h"
#include "kb_fixture.h"
#include "util/atomic_file.h"

namespace brindle::test {
namespace {

using ::testing::ElementsAre;

TEST(ChangeJournalTest, KeepsAChangeByteForByteAndRefusesWhatIsNoJournal) {
  TTempDir dir;
  const TChangeJournal journal(dir / "journal");
  EXPECT_FALSE(journal.Pending());

  // Entries hold any byte but a line break: tabs, ESC, byte 26, NUL, an emoji in UTF-8.
  using namespace std::string_literals;
  const std::string hostile = "C_000002 : a\tb \x1b[2J \x1a z\0y \xf0\x9f\x98\x80"s;
  TJournalledChange change{dir / "group\tone/",
                           dir / "group\tone/Index.txt",
                           FileStampOf(dir / "journal"),
                           {{TPostChange::TKind::Add, "C_000002", hostile, {}},
                            {TPostChange::TKind::Edit, "tip_0001", "tip_0001 : t", {}},
                            {TPostChange::TKind::Delete, "C_000003", "", {}}}};
  WriteBytes(dir / "post.txt", "x");
  change.Posts[1].FileBefore = FileStampOf(dir / "post.txt");
  journal.Begin(change);
  EXPECT_EQ(journal.Pending(), change);
  journal.End();
  EXPECT_FALSE(journal.Pending());
  EXPECT_FALSE(PathExists(journal.Path()));

  // A line break would make two lines of one value: refused before anything is written.
  change.Posts[0].Entry = "C_000002 : two\r\nlines";
  EXPECT_THROW(journal.Begin(change), std::invalid_argument);
  EXPECT_FALSE(PathExists(journal.Path()));

  for (const char* text :
       {"", "hello\n", "brindle post journal 1\nfolder\t/a/\nindex\t/a/Index.txt",
        "brindle post journal 1\nfolder\t/a/\nindex\t/a/Index.txt\nrename\tnone\tx\t\n",
        "brindle post journal 1\nfolder\t/a/\nindex\t/a/Index.txt\nedit\t1 2\tx\tx : t\n",
        "brindle post journal 1\nindex\t/a/Index.txt\nadd\tnone\tx\tx : t\n"}) {
    WriteBytes(journal.Path(), text);
    EXPECT_FALSE(journal.Pending()) << text;
  }
}

TEST(TemporaryFilesTest, OnlyThoseOfEndedWritersAreRemoved) {
  TTempDir dir;
  const pid_t ended = fork();
  if (ended == 0)
    _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  // Killed and not reaped yet: a zombie runs no more either.
  const pid_t zombie = fork();
  if (zombie == 0)
    _exit(0);
  ASSERT_GT(zombie, 0);
  siginfo_t exited{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie), &exited, WEXITED | WNOWAIT), 0);
  const std::string zombieTemp = "C_000004.txt.tmp~" + std::to_string(zombie) + "-2";
  const std::string endedTemp = "C_000001.txt.tmp~" + std::to_string(ended) + "-0";
  const std::string liveTemp = "Index.txt.tmp~" + std::to_string(getpid()) + "-3";
  for (const std::string& name :
       {endedTemp, zombieTemp, liveTemp, std::string("C_000002.txt"),
        std::string("Big.Lib.tmp~park"), std::string("x.tmp~12a-1"), std::string(".tmp~1-1")})
    WriteBytes(dir / name, "x");

  EXPECT_EQ(TemporaryFileWriter(endedTemp), ended);
  EXPECT_EQ(TemporaryFileWriter("x.tmp~12a-1"), 0);
  EXPECT_EQ(TemporaryFileWriter("Big.Lib.tmp~park"), 0);
  EXPECT_EQ(TemporaryFileWriter("C_000003.txt.tmp~" + std::to_string(ended) + "-copy"), ended);
  EXPECT_EQ(RemoveTemporaryFilesOfEndedWriters(dir.Path() + "/"), 2);
  waitpid(zombie, nullptr, 0);
  EXPECT_FALSE(PathExists(dir / endedTemp));
  EXPECT_FALSE(PathExists(dir / zombieTemp));
  EXPECT_TRUE(PathExists(dir / liveTemp));
  EXPECT_TRUE(PathExists(dir / "C_000002.txt"));
  EXPECT_TRUE(PathExists(dir / "Big.Lib.tmp~park"));
}

TEST(ReadPostFileTest, TellsAMissingPostFromOneThatCannotBeRead) {
  TTempDir dir;
  WriteBytes(dir / "post.txt", "0123456789");
  MakeDirPath(dir / "folder.txt");
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);

  const TPostText found = TPostStore::ReadPostFile(dir / "post.txt");
  EXPECT_EQ(found.State, TPostState::Found);
  EXPECT_EQ(found.Text, "0123456789");
  EXPECT_EQ(TPostStore::ReadPostFile(dir / "post.txt", 4).Text, "0123");
  EXPECT_EQ(TPostStore::ReadPostFile(dir / "none.txt").State, TPostState::Missing);
  EXPECT_EQ(TPostStore::ReadPostFile(dir / "none/deeper.txt").State, TPostState::Missing);
  EXPECT_EQ(TPostStore::ReadPostFile("").State, TPostState::Missing);
  const TPostText folder = TPostStore::ReadPostFile(dir / "folder.txt");
  EXPECT_EQ(folder.State, TPostState::Unreadable);
  EXPECT_EQ(folder.Error, EISDIR);
  // A pipe in a post's place neither blocks the reader nor reads as a post.
  EXPECT_EQ(TPostStore::ReadPostFile(dir / "pipe.txt").State, TPostState::Unreadable);
}

TEST(PostPathTest, ANameThatIsNoFileNameNeverBecomesAPath) {
  EXPECT_EQ(TPostStore::PostPath("/kb/g/", "C_000001"), "/kb/g/C_000001.txt");
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("../../etc/passwd"),
        std::string("a/b"), std::string("a\0b", 3)})
    EXPECT_EQ(TPostStore::PostPath("/kb/g/", name), "") << name;
}

class PostCodeLanguageTest : public TKbTest {};

TEST_F(PostCodeLanguageTest, APostsChoiceIsKeptInItsFolderAndHostileNamesAreRefused) {
  WriteGroups("[Notes]\r\nFolder=notes\r\n");
  auto kb = StartKb();
  const std::string folder = home / "notes/";
  EXPECT_EQ(TPostStore::CodeLanguageOf(folder, "C_000001"), "");
  {
    const TWriteLock lock = kb->LockForWriting();
    kb->Posts().SetCodeLanguage(lock, folder, "C_000001", "Python");
    kb->Posts().SetCodeLanguage(lock, folder, "C_000002", "none");
    kb->Posts().SetCodeLanguage(lock, folder, "../../etc/passwd", "cpp");
    kb->Posts().SetCodeLanguage(lock, folder, "C_000002", "");
  }
  EXPECT_EQ(TPostStore::CodeLanguageOf(folder, "C_000001"), "Python");
  EXPECT_EQ(TPostStore::CodeLanguageOf(folder, "C_000002"), "");
  EXPECT_EQ(TPostStore::CodeLanguageOf(folder, "../../etc/passwd"), "");
  EXPECT_EQ(ReadBytes(folder + std::string(kCodeLanguagesFile)),
            "[Colour as]\r\nC_000001=Python\r\nC_000002=\r\n");
  // The file is no post: the folder's list does not take it in.
  EXPECT_EQ(PostNameOfFile(kCodeLanguagesFile), "");
}

// A knowledge base whose writer was killed in the middle of a change: the journal and the
// files as the kill left them. The next start settles the change, before or after, whole.
class PostStoreRecoveryTest : public TKbTest {
 protected:
  void SetUp() override {
    TKbTest::SetUp();
    WriteGroups("[Notes]\r\nFolder=notes\r\n");
    WriteBytes(Folder() + "C_000001.txt", "old text");
    WriteBytes(Folder() + "Index.txt", "C_000001 : Old title\r\n");
  }
  std::string Folder() const { return home / "notes/"; }
  std::string Post(const std::string& name) const { return Folder() + name + ".txt"; }
  TChangeJournal Journal() const { return TChangeJournal(home / ".brindle-journal"); }
  void Leave(std::vector<TPostChange> posts, std::optional<TFileStamp> appendedTo = {}) {
    Journal().Begin({Folder(), Folder() + "Index.txt", appendedTo, std::move(posts)});
  }
  // The list as the next start shows it, and the journal gone.
  std::vector<std::string> ListAfterStart() {
    auto kb = StartKb();
    EXPECT_FALSE(PathExists(Journal().Path()));
    return EntriesOf(kb->TopicList.Entries());
  }
};

TEST_F(PostStoreRecoveryTest, ANewPostKilledBeforeItsFileIsAbsent) {
  Leave({{TPostChange::TKind::Add, "C_000002", "C_000002 : New", {}}});
  EXPECT_THAT(ListAfterStart(), ElementsAre("C_000001 : Old title"));
}

TEST_F(PostStoreRecoveryTest, ANewPostKilledBeforeItsEntryIsListedWithItsTitle) {
  Leave({{TPostChange::TKind::Add, "C_000002", "C_000002 : New", {}}});
  WriteBytes(Post("C_000002"), "new text");
  EXPECT_THAT(ListAfterStart(), ElementsAre("C_000002 : New", "C_000001 : Old title"));
}

TEST_F(PostStoreRecoveryTest, AnEditKilledBeforeItsTextKeepsTheOldTitle) {
  Leave({{TPostChange::TKind::Edit, "C_000001", "C_000001 : New title",
          FileStampOf(Post("C_000001"))}});
  EXPECT_THAT(ListAfterStart(), ElementsAre("C_000001 : Old title"));
  EXPECT_EQ(ReadBytes(Post("C_000001")), "old text");
}

TEST_F(PostStoreRecoveryTest, AnEditKilledAfterItsTextGetsTheNewTitle) {
  Leave({{TPostChange::TKind::Edit, "C_000001", "C_000001 : New title",
          FileStampOf(Post("C_000001"))}});
  WriteFileStr("new text", Post("C_000001"));
  EXPECT_THAT(ListAfterStart(), ElementsAre("C_000001 : New title"));
}

TEST_F(PostStoreRecoveryTest, ADeleteKilledBeforeTheTrashKeepsThePost) {
  Leave({{TPostChange::TKind::Delete, "C_000001", "", FileStampOf(Post("C_000001"))}});
  EXPECT_THAT(ListAfterStart(), ElementsAre("C_000001 : Old title"));
  EXPECT_TRUE(PathExists(Post("C_000001")));
}

TEST_F(PostStoreRecoveryTest, ADeleteKilledAfterTheTrashUnlistsThePost) {
  Leave({{TPostChange::TKind::Delete, "C_000001", "", FileStampOf(Post("C_000001"))}});
  ASSERT_EQ(::unlink(Post("C_000001").c_str()), 0);
  EXPECT_TRUE(ListAfterStart().empty());
}

// A batch appends its entries to Index.txt in place: a kill can cut the last line anywhere,
// even inside a name. Each planned post comes back listed whole when its file is there.
TEST_F(PostStoreRecoveryTest, ABatchKilledMidLineListsEveryPostWhoseFileIsThere) {
  const TFileStamp before = FileStampOf(Folder() + "Index.txt");
  Leave({{TPostChange::TKind::Add, "C_000002", "C_000002 : Two", {}},
         {TPostChange::TKind::Add, "C_000003", "C_000003 : Three", {}},
         {TPostChange::TKind::Add, "C_000004", "C_000004 : Four", {}}},
        before);
  WriteBytes(Post("C_000002"), "two");
  WriteBytes(Post("C_000003"), "three");
  {
    const TUniqueFd index(::open((Folder() + "Index.txt").c_str(), O_WRONLY | O_APPEND));
    const std::string appended = "C_000002 : Two\r\nC_00";
    ASSERT_EQ(::write(index.Get(), appended.data(), appended.size()),
              static_cast<ssize_t>(appended.size()));
  }
  EXPECT_THAT(ListAfterStart(),
              ElementsAre("C_000003 : Three", "C_000002 : Two", "C_000001 : Old title"));
}

// A settling killed after it wrote the list whole, before its journal went: the list it
// wrote (whatever file now holds it) loses nothing when the journal is settled again.
TEST_F(PostStoreRecoveryTest, ABatchSettledAgainKeepsEveryWholeLine) {
  const TFileStamp before = FileStampOf(Folder() + "Index.txt");
  Leave({{TPostChange::TKind::Add, "C_000002", "C_000002 : Two", {}}}, before);
  WriteBytes(Post("C_000002"), "two");
  WriteBytes(Folder() + "Index.txt",
             "C_000009 : Nine\r\nC_000002 : Two\r\nC_000001 : Old title\r\n");
  EXPECT_THAT(ListAfterStart(),
              ElementsAre("C_000009 : Nine", "C_000002 : Two", "C_000001 : Old title"));
}

// The desktop program keeps up with other writers: a post that a killed writer left written
// but not listed shows once the window catches up, without a restart.
TEST_F(PostStoreRecoveryTest, CatchingUpSettlesWhatAKilledWriterLeft) {
  auto kb = StartKb();
  Leave({{TPostChange::TKind::Add, "C_000002", "C_000002 : Theirs", {}}});
  WriteBytes(Post("C_000002"), "their text");
  kb->CatchUpWithOtherWriters();
  EXPECT_FALSE(PathExists(Journal().Path()));
  EXPECT_THAT(EntriesOf(kb->TopicList.Entries()),
              ElementsAre("C_000002 : Theirs", "C_000001 : Old title"));
}

// The temporary file of the killed writer goes with its journal; another writer's stays.
TEST_F(PostStoreRecoveryTest, TheKilledWritersTemporaryFilesGo) {
  const pid_t ended = fork();
  if (ended == 0)
    _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string left = Post("C_000002") + ".tmp~" + std::to_string(ended) + "-0";
  const std::string live = Post("C_000003") + ".tmp~" + std::to_string(getpid()) + "-0";
  WriteBytes(left, "half");
  WriteBytes(live, "being written");
  Leave({{TPostChange::TKind::Add, "C_000002", "C_000002 : New", {}}});
  EXPECT_THAT(ListAfterStart(), ElementsAre("C_000001 : Old title"));
  EXPECT_FALSE(PathExists(left));
  EXPECT_TRUE(PathExists(live));
}

// A writer killed while it held the lock without a journal (a text alone being saved) leaves
// its record in the lock file: the next start removes its temporary files in every group.
TEST_F(PostStoreRecoveryTest, ARecordOfAKilledHolderRemovesItsTemporaryFiles) {
  WriteGroups("[Notes]\r\nFolder=notes\r\n[Other]\r\nFolder=other\r\n");
  const pid_t ended = fork();
  if (ended == 0)
    _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string tag = ".tmp~" + std::to_string(ended) + "-0";
  WriteBytes(home / "other/C_000007.txt" + tag, "half");
  WriteBytes(home / "Setting.ini" + tag, "half");
  WriteBytes(home / ".brindle-lock",
             std::to_string(ended) + " " + std::to_string(getuid()) + " writing\n");
  StartKb();
  EXPECT_FALSE(PathExists(home / "other/C_000007.txt" + tag));
  EXPECT_FALSE(PathExists(home / "Setting.ini" + tag));
  EXPECT_EQ(ReadBytes(home / ".brindle-lock"), "");
}

// The post window may hold a post of a group that is no longer current: its new title goes
// to its own group's list.
TEST_F(PostStoreRecoveryTest, ARetitledPostOfAnotherGroupKeepsItsOwnList) {
  WriteGroups("[Notes]\r\nFolder=notes\r\n[Other]\r\nFolder=other\r\n");
  WriteBytes(home / "other/Index.txt", "C_000001 : Other's\r\n");
  auto kb = StartKb(1);
  TOpenPost post;
  post.PostFileName = Post("C_000001");
  post.TopicIndex = 0;
  kb->SelectGroupByNumber(2);
  TPostChanges changes;
  changes.Title = "Retitled";
  changes.TitleChanged = true;
  EXPECT_TRUE(SavePost(*kb, post, changes).Saved);
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), "C_000001 : Retitled\r\n");
  EXPECT_EQ(ReadBytes(home / "other/Index.txt"), "C_000001 : Other's\r\n");
}

}  // namespace
}  // namespace brindle::test
