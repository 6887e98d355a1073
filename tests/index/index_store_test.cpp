// The index file as anything may leave it: cut short, damaged in any byte, replaced while a
// connection has it open. What a store reads is what was written to the file it opened, or an
// error that says the file is unusable; never another list of posts.
#include "index/index_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "index/trigram_text.h"
#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

const char* const kQueries[] = {"alphabetical", "betamaxtape", "gammaraylight", "commonword",
                                "word042x"};

// Post `number` of a small index: a word of its own, one of three long words, and now and
// then a long text, so that the file has overflow pages too.
std::string PostText(int number, const std::string& flavour) {
  static const char* const kLong[] = {"alphabetical", "betamaxtape", "gammaraylight"};
  std::string text = "commonword word" + std::to_string(1000 + number).substr(1) + "x " +
                     kLong[number % 3] + " " + flavour;
  if (number % 7 == 0) {
    for (int i = 0; i < 400; ++i)
      text += " filler" + std::to_string(number * 1000 + i);
  }
  return text;
}

// Writes an index of `posts` posts to `path`; `flavour` gives the texts a word of the file's.
void BuildIndex(const std::string& path, int posts, const std::string& flavour) {
  TIndexStore store(path, TIndexAccess::Write);
  store.Begin();
  for (int number = 1; number <= posts; ++number) {
    const std::string name = "tip_" + std::to_string(10000 + number).substr(1);
    store.PutPost(name, TPostStamp{number, number, number, number},
                  IndexedText(PostText(number, flavour)));
  }
  store.SetMeta("complete", "1");
  store.Commit();
}

// What `store` reads: every query's candidates and every stamp.
std::string Contents(TIndexStore& store) {
  std::string out;
  for (const char* query : kQueries) {
    std::vector<std::string> names = store.Candidates(RequiredTrigramsQuery({query}));
    std::sort(names.begin(), names.end());
    out += query + std::string(":");
    for (const std::string& name : names)
      out += " " + name;
    out += "\n";
  }
  for (const auto& [name, stamp] : store.Stamps())
    out += name + " " + std::to_string(stamp.Size) + "\n";
  return out + "complete " + store.Meta("complete") + "\n";
}

// What a new connection reads from `path`, or "unusable" when it says the file is damaged.
std::string ReadBack(const std::string& path) {
  try {
    TIndexStore store(path);
    return Contents(store);
  } catch (const EIndexError& error) {
    return error.Unusable() ? "unusable" : std::string("error: ") + error.what();
  }
}

class IndexFile : public ::testing::Test {
 protected:
  IndexFile() {
    BuildIndex(path, 60, "plain");
    whole = ReadBytes(path);
    written = ReadBack(path);
  }
  TTempDir dir;
  const std::string path = dir / "group.trigrams";
  std::string whole;
  std::string written;
};

TEST_F(IndexFile, WrittenIsReadBack) {
  EXPECT_NE(written.find("betamaxtape: tip_0001 tip_0004"), std::string::npos) << written;
  EXPECT_NE(written.find("word042x: tip_0042\n"), std::string::npos) << written;
  EXPECT_NE(written.find("complete 1"), std::string::npos) << written;
  ASSERT_GT(whole.size(), 8 * 4096u);
}

// A byte changed anywhere: in a page's cells, in its free space, in an overflow page, in the
// header. No page is used that is not as it was written.
TEST_F(IndexFile, AChangedByteIsNeverRead) {
  const size_t positions[] = {0, 7, 100, 1000, 2047, 3000, 4087, 4095};
  for (size_t page = 0; page < whole.size() / 4096; ++page) {
    for (const size_t at : positions) {
      std::string damaged = whole;
      damaged[page * 4096 + at] = static_cast<char>(damaged[page * 4096 + at] ^ 0x24);
      WriteBytes(path, damaged);
      const std::string read = ReadBack(path);
      EXPECT_EQ(read, "unusable") << "page " << page + 1 << " byte " << at;
    }
  }
}

// Each field of the database header that SQLite reads, changed: the first page fails.
TEST_F(IndexFile, ACorruptHeaderIsUnusable) {
  const struct {
    const char* field;
    size_t at;
    char value;
  } cases[] = {
      {"page size", 16, '\x02'},        {"write version", 18, '\x02'},
      {"read version", 19, '\x02'},     {"reserved bytes", 20, '\x00'},
      {"change counter", 27, '\x7f'},   {"database size", 31, '\x03'},
      {"schema cookie", 43, '\x7f'},    {"text encoding", 59, '\x02'},
      {"user version", 63, '\x01'},     {"salt", 71, '\x5a'},
      {"valid-for number", 95, '\x7f'},
  };
  for (const auto& c : cases) {
    // The salt is random: any byte may stand there, so it is changed to another one.
    const bool random = std::string_view(c.field) == "salt";
    const char value = random ? static_cast<char>(whole[c.at] ^ c.value) : c.value;
    ASSERT_NE(whole[c.at], value) << c.field;
    std::string damaged = whole;
    damaged[c.at] = value;
    WriteBytes(path, damaged);
    EXPECT_EQ(ReadBack(path), "unusable") << c.field;
  }
}

// Cut at every page and inside pages: what is left is never read as an index.
TEST_F(IndexFile, ACutFileIsNeverRead) {
  for (size_t size = 2; size < whole.size(); size += 1531) {
    WriteBytes(path, whole.substr(0, size));
    EXPECT_EQ(ReadBack(path), "unusable") << "cut to " << size;
  }
  // Cut to nothing, or to one byte (which SQLite takes for nothing): a file that holds no
  // index yet, not a damaged one.
  for (const size_t size : {size_t{0}, size_t{1}}) {
    WriteBytes(path, whole.substr(0, size));
    EXPECT_EQ(ReadBack(path), "error: search index " + path + ": not built yet") << size;
  }
}

// Truncated while a connection reads it, between two statements: the pages still cached are
// good, the ones read afterwards fail, and nothing mixed comes out. Cut to nothing, the file
// has no tables any more: an error too.
TEST_F(IndexFile, ATruncationWhileOpenFailsTheReadsAfterIt) {
  for (off_t size = 0; size < static_cast<off_t>(whole.size()); size += 1024) {
    WriteBytes(path, whole);
    TIndexStore store(path);
    ASSERT_EQ(store.Meta("complete"), "1");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    try {
      EXPECT_EQ(Contents(store), written) << "cut to " << size;
    } catch (const EIndexError& error) {
      EXPECT_TRUE(error.Unusable() || size == 0) << error.what();
    }
  }
}

// Another index renamed over the file while a connection writes it: the writer's commit goes
// to the file it opened, and a connection opened afterwards reads the new file as it is,
// nothing of the writer's. The files are one each, with nothing kept beside them.
TEST_F(IndexFile, AFileRenamedOverAWriterKeepsItsOwnContent) {
  const std::string other = dir / "other.trigrams";
  BuildIndex(other, 30, "other");
  const std::string otherWritten = ReadBack(other);
  ASSERT_NE(otherWritten, written);

  TIndexStore writer(path, TIndexAccess::Write);
  ASSERT_EQ(writer.Meta("complete"), "1");
  ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
  writer.Begin();
  writer.PutPost("tip_0100", TPostStamp{100, 100, 100, 100}, IndexedText("alphabetical late"));
  writer.SetMeta("complete", "0");
  writer.Commit();
  EXPECT_EQ(ReadBack(path), otherWritten);
  EXPECT_EQ(writer.Meta("complete"), "0");
  for (const char* side : {"-journal", "-wal", "-shm"})
    EXPECT_NE(::access((path + side).c_str(), F_OK), 0) << side;
}

// A journal beside the file, left by another file of the same name, is never played back
// into this one.
TEST_F(IndexFile, AJournalBesideTheFileIsNotPlayedBack) {
  const std::string other = dir / "other.trigrams";
  BuildIndex(other, 30, "other");
  // A rollback journal of the other file, of every page, as SQLite writes one while it
  // commits: a header, then page number, page and checksum for each page.
  const std::string pages = ReadBytes(other);
  std::string journal = std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  const auto put32 = [&journal](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      journal += static_cast<char>(value >> shift);
  };
  const uint32_t pageCount = static_cast<uint32_t>(pages.size() / 4096);
  put32(pageCount);  // records
  put32(0);          // checksum nonce
  put32(pageCount);  // pages before the transaction
  put32(512);        // sector size
  put32(4096);       // page size
  journal.resize(512, '\0');
  for (uint32_t page = 0; page < pageCount; ++page) {
    put32(page + 1);
    journal += pages.substr(page * 4096, 4096);
    uint32_t sum = 0;
    for (int i = 4096 - 200; i > 0; i -= 200)
      sum += static_cast<unsigned char>(pages[page * 4096 + static_cast<size_t>(i)]);
    put32(sum);
  }
  WriteBytes(path + "-journal", journal);
  EXPECT_EQ(ReadBack(path), written);
  TIndexStore(path, TIndexAccess::Write).SetMeta("complete", "1");
  EXPECT_EQ(ReadBack(path), written);
}

// A row id that is no number, as a damaged file could hold it.
TEST_F(IndexFile, ADamagedRowIdIsUnusable) {
  TIndexStore store(path, TIndexAccess::Write);
  store.Begin();
  store.SetMeta("next_id", "12x");
  store.Commit();
  try {
    store.Garbage();
    ADD_FAILURE() << "no error";
  } catch (const EIndexError& error) {
    EXPECT_TRUE(error.Unusable()) << error.what();
  }
}

}  // namespace
}  // namespace brindle
