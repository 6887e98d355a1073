#include "library/biglib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/compression.h"
#include "util/encoding.h"
#include "util/files.h"
#include "util/scramble_keys.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

// Members stand in the order of AddData's arguments, and the brace lists in the tests rely on it.
struct TPost {
  std::string name;
  std::string body;
  std::string title;
};

// Posts in the order they are added: not sorted, with an empty body, an empty title, a title
// holding "*", CR LF lines and bytes of every value.
std::vector<TPost> SamplePosts() {
  // The body made from this is 512 bytes long and starts with a NUL, so it survives only where
  // lengths are kept explicitly and not found by looking for a terminator.
  std::string binary;
  for (int i = 0; i < 256; ++i)
    binary += static_cast<char>(i);
  return {
      {"tip_0002", "Second post\r\nwith two lines\r\n", "How to hide the taskbar"},
      {"C_000010", binary + binary, ""},
      {"tip_0001", "", "a*b fails: why?"},
  };
}

class BigLibTest : public ::testing::Test {
 protected:
  std::string IndexPath() const { return dir / "Lib/Group.Idx"; }
  std::string DataPath() const { return dir / "Lib/Group.Lib"; }

  std::unique_ptr<TBigLib> NewLib(bool createMode) {
    auto lib = std::make_unique<TBigLib>();
    lib->IndexFileName = IndexPath();
    lib->DataFileName = DataPath();
    lib->CreateMode = createMode;
    return lib;
  }

  void WriteLibrary(const std::vector<TPost>& posts, bool scrambleIndex = true) {
    MakeDirPath(dir / "Lib");
    auto lib = NewLib(true);
    lib->ScrambleIndex = scrambleIndex;
    lib->Open();
    for (const TPost& post : posts)
      ASSERT_EQ(lib->AddData(post.name, post.body, post.title), std::nullopt);
    lib->Close();
  }

  std::unique_ptr<TBigLib> OpenForReading() {
    auto lib = NewLib(false);
    lib->Open();
    return lib;
  }

  TTempDir dir;
};

TEST_F(BigLibTest, ReadsEveryPostBackByNameInAnyCaseAndWithBlanks) {
  WriteLibrary(SamplePosts());
  auto lib = OpenForReading();
  ASSERT_TRUE(lib->Opened());
  EXPECT_EQ(lib->Count(), 3);
  for (const TPost& post : SamplePosts()) {
    EXPECT_EQ(lib->ReadByName(post.name), post.body) << post.name;
    std::string upper = post.name;
    for (char& c : upper)
      c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(lib->ReadByName(upper), post.body) << upper;
    EXPECT_EQ(lib->ReadByName("  " + post.name + " "), post.body) << post.name;
    EXPECT_TRUE(lib->HasName(upper));
  }
}

TEST_F(BigLibTest, ReadsOutsideTheIndexAreEmpty) {
  WriteLibrary(SamplePosts());
  auto lib = OpenForReading();
  EXPECT_EQ(lib->ReadByName("tip_0003"), "");
  // A prefix of two stored names: a lookup has to match the whole name.
  EXPECT_EQ(lib->ReadByName("tip_000"), "");
  EXPECT_FALSE(lib->HasName("tip_0003"));
  EXPECT_EQ(lib->ReadByIndex(-1), "");
  EXPECT_EQ(lib->ReadByIndex(lib->Count()), "");
  // Closing also empties the index, so position 0 is now out of range, as -1 and 3 were before.
  lib->Close();
  EXPECT_FALSE(lib->Opened());
  EXPECT_EQ(lib->Count(), 0);
  EXPECT_EQ(lib->ReadByIndex(0), "");
}

TEST_F(BigLibTest, PlainIndexIsSortedByNameWithRecordsBackToBackInAddingOrder) {
  WriteLibrary(SamplePosts(), /*scrambleIndex=*/false);
  const std::string data = ReadBytes(DataPath());
  // Scrambling doesn't change a record's length, so the compressed sizes give the offsets: the
  // post added first lies at 0, the second at first, the third at first + second, although sorting
  // puts tip_0002 on the last index line.
  const size_t first = CompressStr(SamplePosts()[0].body).size();
  const size_t second = CompressStr(SamplePosts()[1].body).size();
  const size_t third = CompressStr(SamplePosts()[2].body).size();
  ASSERT_EQ(data.size(), first + second + third);
  // "C_" before "tip_"; a post without a title has exactly two separators; a title keeps its
  // own "*".
  const std::string expected =
      "C_000010*" + std::to_string(first) + "*" + std::to_string(second) + "\r\n" +  //
      "tip_0001*" + std::to_string(first + second) + "*" + std::to_string(third) +
      "*a*b fails: why?\r\n" +  //
      "tip_0002*0*" + std::to_string(first) + "*How to hide the taskbar\r\n";
  EXPECT_EQ(ReadBytes(IndexPath()), expected);
}

// Pins the stored form, which other installations read: each record is
// MirrorSwap(XorWithByte(CompressStr(post), C)) and the index file is
// RollScramble(XorWithKey(CompressStr(plain index), key)).
TEST_F(BigLibTest, StoredFormsAreTheDocumentedPipelines) {
  WriteLibrary(SamplePosts());
  std::string expectedData;
  for (const TPost& post : SamplePosts()) {
    std::string record = CompressStr(post.body);
    XorWithByte(record, kRecordScrambleByte);
    MirrorSwap(record);
    expectedData += record;
  }
  EXPECT_EQ(ReadBytes(DataPath()), expectedData);

  // The index is undone from the outside in: unscramble, XOR with the same key, which is its own
  // inverse, then decompress.
  const std::string plain =
      DecompressStr(XorWithKey(RollUnscramble(ReadBytes(IndexPath())), LibraryKey()));
  EXPECT_EQ(plain.substr(0, 9), "C_000010*");
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 3);
}

TEST_F(BigLibTest, PlainTextIndexLoadsWithCommentsAndBlankLinesSkipped) {
  WriteLibrary(SamplePosts(), /*scrambleIndex=*/false);
  const std::string plain = ReadBytes(IndexPath());
  WriteBytes(IndexPath(), "; written by hand\r\n\r\n" + plain + "\r\n");
  auto lib = OpenForReading();  // ScrambleIndex is on: the plain text is used as read
  EXPECT_EQ(lib->Count(), 3);
  for (const TPost& post : SamplePosts())
    EXPECT_EQ(lib->ReadByName(post.name), post.body);
}

TEST_F(BigLibTest, NamesDifferingOnlyInCaseGiveOneLineButBothRecords) {
  WriteLibrary({{"C_000001", "first", "One"}, {"c_000001", "second", "Two"}},
               /*scrambleIndex=*/false);
  auto lib = OpenForReading();
  EXPECT_EQ(lib->Count(), 1);
  // The post added first keeps the name. AddData still succeeds for the second, whose bytes stay
  // in the data file with no index line of their own.
  EXPECT_EQ(lib->ReadByName("C_000001"), "first");
  EXPECT_EQ(ReadBytes(DataPath()).size(),
            CompressStr("first").size() + CompressStr("second").size());
}

TEST_F(BigLibTest, UnscrambledRecordsAreThePostsThemselves) {
  MakeDirPath(dir / "Lib");
  auto writer = NewLib(true);
  writer->ScrambleRecords = false;
  writer->Open();
  ASSERT_EQ(writer->AddData("b", "BBB", ""), std::nullopt);
  ASSERT_EQ(writer->AddData("a", "AA", "t"), std::nullopt);
  writer->Close();
  EXPECT_EQ(ReadBytes(DataPath()), "BBBAA");
  auto reader = NewLib(false);
  reader->ScrambleRecords = false;
  reader->Open();
  EXPECT_EQ(reader->ReadByName("A"), "AA");
  EXPECT_EQ(reader->ReadByIndex(1), "BBB");
}

TEST_F(BigLibTest, MissingDataFileLoadsTheIndexButReadsNothing) {
  WriteLibrary(SamplePosts());
  ASSERT_EQ(::unlink(DataPath().c_str()), 0);
  auto lib = OpenForReading();
  EXPECT_FALSE(lib->Opened());
  EXPECT_EQ(lib->Count(), 3);
  EXPECT_EQ(lib->ReadByName("tip_0002"), "");
  lib->Close();  // nothing to close
  // Closing a library whose data file didn't open keeps the loaded index, whereas closing an
  // opened one empties it.
  EXPECT_EQ(lib->Count(), 3);
}

// Damaged libraries: reads give the post, an empty post or the decompression error, never a
// crash.
TEST_F(BigLibTest, DamagedFilesGiveEmptyPostsOrTheDataError) {
  const std::string post = "Some post text that compresses.\r\n";
  const size_t recordSize = CompressStr(post).size();
  enum TOutcome { kPost, kEmpty, kDataError };
  struct TCase {
    const char* what;
    std::string index;  // plain index text
    std::string data;   // data file; "" keeps the written one
    TOutcome outcome;   // of reading tip_0001
  };
  const std::string good = "tip_0001*0*" + std::to_string(recordSize) + "*T\r\n";
  // A length past the end of the file is cut to what is there, so from offset 0 the whole record
  // is still read. An offset outside the file, a negative length or fields without numbers give an
  // empty post. Bytes that are read but form no valid record raise the error. The garbage case
  // passes its length, 13, because it holds a NUL.
  const std::vector<TCase> cases = {
      {"record cut short by the end of the file", good, "\x01\x02\x03\x04\x05\x06", kDataError},
      {"record bytes overwritten", good, std::string(recordSize, '\x5a'), kDataError},
      {"length beyond the end: what is there", "tip_0001*0*99999999999*T\r\n", "", kPost},
      {"offset beyond the data file", "tip_0001*999999*10*T\r\n", "", kEmpty},
      {"negative offset", "tip_0001*-5*10*T\r\n", "", kEmpty},
      {"negative length", "tip_0001*0*-10*T\r\n", "", kEmpty},
      {"fields that are no numbers", "tip_0001*x*y*T\r\n", "", kEmpty},
      {"only a name", "tip_0001\r\n", "", kEmpty},
      {"binary garbage", std::string("tip_0001\0\xff\x80*\x01", 13) + "\r\n", "", kEmpty},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for each case, so damage doesn't carry over. The case's plain text then
    // replaces the scrambled index, which works because plain text is loaded as it stands.
    WriteLibrary({{"tip_0001", post, "T"}});
    WriteBytes(IndexPath(), c.index);
    if (!c.data.empty())
      WriteBytes(DataPath(), c.data);
    auto lib = OpenForReading();
    switch (c.outcome) {
      case kPost:
        EXPECT_EQ(lib->ReadByName("tip_0001"), post);
        break;
      case kEmpty:
        EXPECT_EQ(lib->ReadByName("tip_0001"), "");
        EXPECT_EQ(lib->ReadByIndex(0), "");
        break;
      case kDataError:
        try {
          lib->ReadByName("tip_0001");
          ADD_FAILURE() << "no error";
        } catch (const EDecompressError& error) {
          EXPECT_STREQ(error.what(), "SDecomp: Data Error!");
        }
        break;
    }
  }
}

TEST_F(BigLibTest, DamagedIndexFilesLoadAsTextWithoutError) {
  WriteLibrary(SamplePosts());
  const std::string stored = ReadBytes(IndexPath());
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"truncated stored index", stored.substr(0, stored.size() / 2)},
      {"first bytes only", stored.substr(0, 3)},
      {"random bytes", std::string("\x93\x11\xfe\x00\x42\r\n\x07*1*2", 12)},
      {"empty file", ""},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteBytes(IndexPath(), bytes);
    auto lib = OpenForReading();
    // Runs from one below the first entry to one past the last, so an index that loads as empty
    // still gets the calls with -1 and 0.
    for (int i = -1; i <= lib->Count(); ++i) {
      try {
        lib->ReadByIndex(i);
      } catch (const EDecompressError&) {
        // a garbage line may point at bytes that are no record: the stated error
      }
    }
    EXPECT_EQ(lib->ReadByName("tip_0002"), "");
  }
}

TEST_F(BigLibTest, AddDataWithoutAnOpenDataFileIsRefused) {
  auto lib = NewLib(true);  // never opened
  const TLibraryError notOpened{"BigLib.AddData: Data file didn't opened!", ""};
  EXPECT_EQ(lib->AddData("a", "x", ""), notOpened);
  // The data file's folder does not exist: Open cannot create it.
  lib->Open();
  EXPECT_FALSE(lib->Opened());
  EXPECT_EQ(lib->AddData("a", "x", ""), notOpened);
  EXPECT_EQ(lib->Count(), 0);
}

TEST_F(BigLibTest, FailedWriteIsReportedAndIndexesNothing) {
  MakeDirPath(dir / "Lib");
  auto lib = NewLib(true);
  lib->DataFileName = "/dev/full";  // every write fails: the device is full
  lib->Open();
  ASSERT_TRUE(lib->Opened());
  EXPECT_EQ(lib->AddData("C_000001", "body", "Title"),
            (TLibraryError{"BigLib.AddData: writing file error! %s", "/dev/full"}));
  EXPECT_EQ(lib->Count(), 0);
  EXPECT_EQ(lib->DataSize(), 0);
  lib->Close();
  EXPECT_EQ(ReadBytes(IndexPath()), "");  // an empty index
}

// A data file just below 2 GB (sparse: it takes no disk space) must not grow past it.
TEST_F(BigLibTest, DataFileNeverReachesTwoGigabytes) {
  MakeDirPath(dir / "Lib");
  WriteBytes(DataPath(), "");
  ASSERT_EQ(::truncate(DataPath().c_str(), kMaxLibraryDataSize - 8), 0);
  auto lib = NewLib(false);
  lib->OpenDataFile(/*readOnly=*/false);
  ASSERT_TRUE(lib->Opened());
  EXPECT_EQ(lib->DataSize(), kMaxLibraryDataSize - 8);
  EXPECT_EQ(lib->AddData("C_000001", "a post whose record is longer than 8 bytes", ""),
            (TLibraryError{"BigLib.AddData: the data file would reach 2 GB!", ""}));
  EXPECT_EQ(GetFileSize64(DataPath()), kMaxLibraryDataSize - 8);
  lib->ScrambleRecords = false;
  EXPECT_EQ(lib->AddData("C_000002", "7 bytes", ""), std::nullopt);
  EXPECT_EQ(lib->DataSize(), kMaxLibraryDataSize - 1);
}

TEST(RecordSizeBoundTest, BoundsEveryRecord) {
  std::string incompressible;
  // A fixed seed gives the same bytes on each run. Unsigned overflow wraps by definition, and the
  // shift takes higher bits because the low ones of such a generator repeat after short periods.
  unsigned state = 12345;
  for (int i = 0; i < 100000; ++i) {
    state = state * 1103515245 + 12345;
    incompressible += static_cast<char>(state >> 16);
  }
  for (const std::string& post : {std::string(), std::string("x"), incompressible}) {
    EXPECT_LE(static_cast<int64_t>(CompressStr(post).size()),
              RecordSizeBound(static_cast<int64_t>(post.size()), true));
    EXPECT_EQ(RecordSizeBound(static_cast<int64_t>(post.size()), false),
              static_cast<int64_t>(post.size()));
  }
  EXPECT_GE(RecordSizeBound(kMaxLibraryDataSize, true), kMaxLibraryDataSize);
}

TEST_F(BigLibTest, IndexWriteErrorPropagatesFromCloseAfterClosingTheDataFile) {
  MakeDirPath(dir / "Lib");
  auto lib = NewLib(true);
  lib->IndexFileName = dir / "missing-folder/Group.Idx";
  lib->Open();
  ASSERT_EQ(lib->AddData("C_000001", "body", ""), std::nullopt);
  EXPECT_THROW(lib->Close(), EFileError);
  EXPECT_FALSE(lib->Opened());
  EXPECT_EQ(lib->Count(), 0);
}

TEST_F(BigLibTest, DiscardDeletesThePairThisLibraryCreated) {
  WriteLibrary(SamplePosts());  // an older pair at the same paths
  auto lib = NewLib(true);
  lib->Open();
  ASSERT_EQ(lib->AddData("C_000001", "body", ""), std::nullopt);
  lib->Discard();
  EXPECT_FALSE(lib->Opened());
  EXPECT_FALSE(PathExists(DataPath()));
  EXPECT_FALSE(PathExists(IndexPath()));
}

TEST_F(BigLibTest, DiscardAfterAFailedCloseStillDeletesTheDataFile) {
  MakeDirPath(dir / "Lib");
  auto lib = NewLib(true);
  lib->IndexFileName = dir / "missing-folder/Group.Idx";
  lib->Open();
  ASSERT_EQ(lib->AddData("C_000001", "body", ""), std::nullopt);
  EXPECT_THROW(lib->Close(), EFileError);
  lib->Discard();
  EXPECT_FALSE(PathExists(DataPath()));
}

TEST_F(BigLibTest, DiscardOfALibraryThatCouldNotBeCreatedDeletesNothing) {
  WriteLibrary(SamplePosts());
  auto lib = NewLib(true);
  lib->DataFileName = dir / "missing-folder/Group.Lib";
  lib->Open();
  // The index path still names the older library's index. As this object created nothing, Discard
  // must not touch it.
  ASSERT_FALSE(lib->Opened());
  lib->Discard();
  EXPECT_TRUE(PathExists(IndexPath()));
  EXPECT_TRUE(PathExists(DataPath()));
}

TEST_F(BigLibTest, ReopeningInCreateModeStartsAnEmptyLibrary) {
  WriteLibrary(SamplePosts());
  WriteLibrary({{"C_000001", "only", ""}});
  auto lib = OpenForReading();
  EXPECT_EQ(lib->Count(), 1);
  EXPECT_EQ(lib->ReadByIndex(0), "only");
}

}  // namespace
}  // namespace brindle
