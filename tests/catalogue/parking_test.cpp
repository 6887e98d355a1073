#include "catalogue/parking.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "library/biglib.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"
#include "util/inifile.h"
#include "util/strtools.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TScriptedFrontEnd;
using test::TTempDir;
using test::WriteBytes;

std::string PostName(int number) {
  return "C_" + ZeroPad(std::to_string(number), 6);
}

// A post body that differs from post to post in length and bytes.
std::string PostBody(int number) {
  std::string body = "Post " + std::to_string(number) + "\r\n";
  for (int line = 0; line < number % 7; ++line)
    body += "procedure Line" + std::to_string(line * number) + "; \xb5\xc4\r\n";
  return body;
}

// A home folder with the groups "Big" (folder Posts/Big) and "Other", and a started
// knowledge base over a scripted front end.
class ParkingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(home.Path());
    WriteBytes(home / "Brindle.ini",
               "[Big]\r\nFolder=Posts\\Big\r\n[Other]\r\nFolder=Posts\\Other\r\n");
  }

  std::string GroupFolder() const { return home / "Posts/Big/"; }
  std::string IndexPath() const { return home / "PackedLibs/Big.Idx"; }
  std::string DataPath() const { return home / "PackedLibs/Big.Lib"; }

  // Posts 1..count with titles "Title n", listed in Index.txt greatest name first.
  void MakePosts(int count) {
    std::string index;
    for (int number = count; number >= 1; --number) {
      index += PostName(number) + " : Title " + std::to_string(number) + "\r\n";
      WriteBytes(GroupFolder() + PostName(number) + ".txt", PostBody(number));
    }
    WriteBytes(GroupFolder() + "Index.txt", index);
  }

  void Start() {
    kb = std::make_unique<TKnowledgeBase>(frontEnd);
    kb->Start();
  }

  std::string GroupsFileKey(const std::string& key) {
    TIniFile ini(home / "Brindle.ini");
    return ini.ReadString("Big", key, "");
  }

  void ExpectNothingParked() {
    EXPECT_FALSE(PathExists(DataPath()));
    EXPECT_FALSE(PathExists(IndexPath()));
    EXPECT_EQ(GroupsFileKey("Packed"), "");
    kb->SelectGroupByNumber(1);
    EXPECT_FALSE(kb->Catalogue.IsParkedGroup());
  }

  TTempDir home;
  TScriptedFrontEnd frontEnd;
  std::unique_ptr<TKnowledgeBase> kb;
};

TEST_F(ParkingTest, NinetyNinePostsAreRefused) {
  MakePosts(99);
  Start();
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Refused);
  EXPECT_EQ(frontEnd.messages.back(), "Less than 100 posts in this group, needn't park.");
  ExpectNothingParked();
}

TEST_F(ParkingTest, HundredPostsAreParkedAndReadBackFromTheLibrary) {
  MakePosts(100);
  Start();
  frontEnd.yesNoAnswers = {true};
  frontEnd.events.clear();
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);

  const std::vector<std::string> expectedStart = {
      "question: Are you sure to park this group?\r\nThe group becomes read-only; its post files "
      "stay in its folder beside the library. -> yes",
      "status: 100/100",
      "status: Parking done, total: 100 ",
      "info: Parking done, total: 100 ",
      "info: This group has been parked sucessfully.",
  };
  ASSERT_GE(frontEnd.events.size(), expectedStart.size());
  EXPECT_EQ(std::vector<std::string>(
                frontEnd.events.begin(),
                frontEnd.events.begin() + static_cast<std::ptrdiff_t>(expectedStart.size())),
            expectedStart);

  EXPECT_EQ(GroupsFileKey("Packed"), "On");
  EXPECT_EQ(GroupsFileKey("PackedFile"), "Big");
  ASSERT_TRUE(kb->Catalogue.IsParkedGroup());
  EXPECT_EQ(kb->TopicList.Entries().Count(), 100);
  for (int number = 1; number <= 100; ++number)
    EXPECT_EQ(kb->GroupLibrary().ReadByName(PostName(number)), PostBody(number)) << number;
  // The post files stay.
  EXPECT_EQ(ReadBytes(GroupFolder() + PostName(1) + ".txt"), PostBody(1));

  frontEnd.messages.clear();
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Refused);
  EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"It's already a parked group."});
}

TEST_F(ParkingTest, ProgressEveryHundredPostsCountsFromTheEnd) {
  MakePosts(250);
  Start();
  // Loading the group left ListAllRequested set: it must not end the run.
  ASSERT_TRUE(kb->Operations().Flags().ListAllRequested);
  frontEnd.yesNoAnswers = {true};
  frontEnd.statuses.clear();
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  std::vector<std::string> progress;
  for (const std::string& status : frontEnd.statuses)
    if (status.find('/') != std::string::npos)
      progress.push_back(status);
  EXPECT_EQ(progress, (std::vector<std::string>{"50/250", "150/250", "250/250"}));
  EXPECT_EQ(frontEnd.pendingEventCalls, 3);
}

TEST_F(ParkingTest, AnsweringNoChangesNothing) {
  MakePosts(100);
  Start();
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Refused);
  ExpectNothingParked();
}

// A run that ends at a progress point, whatever ends it, leaves no library and no parked
// group, also when it ends at the last point with every post written.
TEST_F(ParkingTest, RunEndedEarlyLeavesNothingBehind) {
  struct TCase {
    const char* what;
    int atCall;  // the progress point (1 = first) at which it happens
    std::function<void(TKnowledgeBase&)> happen;
  };
  const std::vector<TCase> cases = {
      {"Stop", 1, [](TKnowledgeBase& base) { base.Operations().RequestStop(); }},
      {"the All command", 2, [](TKnowledgeBase& base) { base.Operations().RequestListAll(); }},
      {"another group chosen", 1, [](TKnowledgeBase& base) { base.GroupItemClick(2); }},
      {"the program ending", 1, [](TKnowledgeBase& base) { base.FrontEnd().RequestEnd(); }},
      {"Stop at the last point", 3, [](TKnowledgeBase& base) { base.Operations().RequestStop(); }},
  };
  MakePosts(250);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    frontEnd = TScriptedFrontEnd();
    Start();
    frontEnd.yesNoAnswers = {true};
    frontEnd.onPendingEvents = [this, &c](int call) {
      if (call == c.atCall)
        c.happen(*kb);
    };
    EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Stopped);
    EXPECT_EQ(frontEnd.LastStatus(), "User stopped.");
    EXPECT_EQ(frontEnd.pendingEventCalls, c.atCall);
    frontEnd.onPendingEvents = nullptr;
    ExpectNothingParked();
  }
}

// "Posts/Big" and "Archive/Big" both keep their library at PackedLibs/Big.
TEST_F(ParkingTest, ExistingLibraryIsReplacedOnlyWhenTheUserSaysSo) {
  MakePosts(100);
  WriteBytes(DataPath(), "library of another group");
  WriteBytes(IndexPath(), "C_000001*0*24\r\n");
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "keep");
    frontEnd = TScriptedFrontEnd();
    Start();
    frontEnd.events.clear();
    frontEnd.yesNoAnswers = {true, replace};
    EXPECT_EQ(ParkCurrentGroup(*kb), replace ? TParkResult::Parked : TParkResult::Refused);
    EXPECT_EQ(frontEnd.events[1], "question: A library already exists at " + DataPath() +
                                      ". Replace it?" + (replace ? " -> yes" : " -> no"));
    EXPECT_EQ(ReadBytes(DataPath()) == "library of another group", !replace);
  }
}

TEST_F(ParkingTest, NamesDifferingOnlyInCaseCountOnce) {
  MakePosts(100);
  std::string index = ReadBytes(GroupFolder() + "Index.txt");
  index += "c_000100 : Same name in other case\r\n";
  WriteBytes(GroupFolder() + "Index.txt", index);
  Start();
  ASSERT_EQ(kb->TopicList.Entries().Count(), 101);
  frontEnd.yesNoAnswers = {true};
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  EXPECT_NE(
      std::find(frontEnd.messages.begin(), frontEnd.messages.end(), "Parking done, total: 100 "),
      frontEnd.messages.end());
  EXPECT_EQ(kb->TopicList.Entries().Count(), 100);
}

TEST_F(ParkingTest, MissingPostFileIsStoredAsAnEmptyPost) {
  MakePosts(100);
  ASSERT_EQ(::unlink((GroupFolder() + PostName(7) + ".txt").c_str()), 0);
  Start();
  frontEnd.yesNoAnswers = {true};
  ASSERT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  EXPECT_TRUE(kb->GroupLibrary().HasName(PostName(7)));
  EXPECT_EQ(kb->GroupLibrary().ReadByName(PostName(7)), "");
  EXPECT_EQ(kb->GroupLibrary().ReadByName(PostName(8)), PostBody(8));
}

// A post file that is there but cannot be read is no empty post: the parking stops and says
// which post it is.
TEST_F(ParkingTest, UnreadablePostFileStopsTheParkingNamingIt) {
  MakePosts(150);
  const std::string unreadable = GroupFolder() + PostName(40) + ".txt";
  ASSERT_EQ(::unlink(unreadable.c_str()), 0);
  MakeDirPath(unreadable);
  Start();
  frontEnd.yesNoAnswers = {true};
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Failed);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_THAT(frontEnd.messages[0], ::testing::HasSubstr(unreadable));
  ExpectNothingParked();
  EXPECT_FALSE(PathExists(DataPath() + ".tmp~park"));
}

// Records are encoded on several threads; the files must be those of a plain loop.
TEST_F(ParkingTest, LibraryIsByteIdenticalToAddingPostsOneByOne) {
  MakePosts(300);
  Start();
  frontEnd.yesNoAnswers = {true};
  ASSERT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);

  TBigLib expected;
  expected.IndexFileName = home / "expected.Idx";
  expected.DataFileName = home / "expected.Lib";
  expected.CreateMode = true;
  expected.Open();
  for (int number = 1; number <= 300; ++number)
    ASSERT_EQ(
        expected.AddData(PostName(number), PostBody(number), "Title " + std::to_string(number)),
        std::nullopt);
  expected.Close();
  EXPECT_EQ(ReadBytes(DataPath()), ReadBytes(home / "expected.Lib"));
  EXPECT_EQ(ReadBytes(IndexPath()), ReadBytes(home / "expected.Idx"));
}

// Sparse post files: sizes of a gigabyte without the disk space.
TEST_F(ParkingTest, GroupThatCouldReachTwoGigabytesIsRefusedBeforeWriting) {
  MakePosts(100);
  for (int number : {3, 4}) {
    ASSERT_EQ(
        ::truncate((GroupFolder() + PostName(number) + ".txt").c_str(), kMaxLibraryDataSize / 2),
        0);
  }
  Start();
  frontEnd.yesNoAnswers = {true};
  frontEnd.events.clear();
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Refused);
  EXPECT_EQ(frontEnd.events,
            std::vector<std::string>{
                "error: This group is too large to park: its library could reach 2 GB."});
  ExpectNothingParked();
  EXPECT_FALSE(PathExists(home / "PackedLibs"));
}

TEST(LibraryDataBoundTest, SumsTheRecordBoundsOfThePosts) {
  TTempDir dir;
  WriteBytes(dir / "a.txt", std::string(1000, 'a'));
  WriteBytes(dir / "b.txt", "");
  EXPECT_EQ(LibraryDataBound({dir / "a.txt", dir / "b.txt", dir / "missing.txt"}),
            RecordSizeBound(1000, true) + 2 * RecordSizeBound(0, true));
  EXPECT_EQ(LibraryDataBound({}), 0);
}

TEST_F(ParkingTest, LibraryFolderThatCannotBeCreatedIsReported) {
  MakePosts(100);
  WriteBytes(home / "PackedLibs", "a file in the way");
  Start();
  frontEnd.yesNoAnswers = {true};
  EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Failed);
  EXPECT_EQ(frontEnd.messages.back(), "Can't create folder: " + home.Path() + "PackedLibs/");
  EXPECT_EQ(GroupsFileKey("Packed"), "");
}

// A post that cannot be stored ends the run: parking on would mark a group parked whose
// library lacks posts.
TEST_F(ParkingTest, DataFileThatCannotBeWrittenEndsTheRunNamingIt) {
  MakePosts(250);
  MakeDirPath(DataPath());  // a folder where the data file should be
  Start();
  frontEnd.yesNoAnswers = {true, true};  // park, and replace what is there
  try {
    ParkCurrentGroup(*kb);
    ADD_FAILURE() << "no error raised";
  } catch (const EFileError& error) {
    EXPECT_EQ(error.Path(), DataPath());
  }
  EXPECT_FALSE(PathExists(IndexPath()));
  EXPECT_TRUE(std::filesystem::is_directory(DataPath()));
  for (const auto& entry : std::filesystem::directory_iterator(home / "PackedLibs"))
    EXPECT_EQ(entry.path().string(), DataPath()) << "left behind";
  EXPECT_EQ(GroupsFileKey("Packed"), "");
}

TEST_F(ParkingTest, IndexWriteErrorPropagatesAndLeavesNoDataFile) {
  MakePosts(100);
  MakeDirPath(IndexPath());  // a folder where the index file should be
  Start();
  frontEnd.yesNoAnswers = {true, true};  // park, and replace what is there
  EXPECT_THROW(ParkCurrentGroup(*kb), EFileError);
  EXPECT_FALSE(PathExists(DataPath()));
  EXPECT_EQ(GroupsFileKey("Packed"), "");
  EXPECT_FALSE(kb->Catalogue.IsParkedGroup());
}

// A parking killed midway leaves its pair under the temporary names; the next start (or
// parking) removes them, but never while another writer, perhaps a parking, holds the lock.
TEST_F(ParkingTest, LeftoversOfAKilledParkingAreRemovedWhenNoOneWrites) {
  MakePosts(3);
  Start();
  const std::vector<std::string> leftovers = {IndexPath() + ".tmp~park", DataPath() + ".tmp~park"};
  for (const std::string& path : leftovers)
    WriteBytes(path, "half");
  {
    const TWriteLock running = kb->LockForWriting();
    TScriptedFrontEnd otherFrontEnd;
    TKnowledgeBase other(otherFrontEnd);
    other.Start();
    RemoveUnfinishedParkings(other);
    for (const std::string& path : leftovers)
      EXPECT_TRUE(PathExists(path)) << path;
  }
  RemoveUnfinishedParkings(*kb);
  for (const std::string& path : leftovers)
    EXPECT_FALSE(PathExists(path)) << path;
}

// Posts another program added after this one loaded the list are parked too.
TEST_F(ParkingTest, ParksThePostsListedWhenItStarts) {
  MakePosts(100);
  Start();
  WriteBytes(GroupFolder() + PostName(101) + ".txt", PostBody(101));
  WriteBytes(GroupFolder() + "Index.txt",
             PostName(101) + " : Title 101\r\n" + ReadBytes(GroupFolder() + "Index.txt"));
  frontEnd.yesNoAnswers = {true};
  ASSERT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  EXPECT_EQ(kb->GroupLibrary().ReadByName(PostName(101)), PostBody(101));
}

}  // namespace
}  // namespace brindle
