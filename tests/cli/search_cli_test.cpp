// brindle-cli search, dupcheck, fingerprint, keywords, import, dict build and dict dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "fingerprint/fingerprint.h"
#include "fingerprint/keyword_dictionary.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::RunProgram;
using test::TCliRun;
using test::WriteBytes;

// Both posts hold the same words and differ in case and punctuation, which search and dupcheck are
// expected to overlook. The index lists tip_0002 first, and listings number rows from the bottom,
// so it is number 2.
class SearchCli : public ::testing::Test {
 protected:
  SearchCli() {
    WriteBytes(home / "Brindle.ini", "[Posts]\r\nFolder=Posts\r\n");
    WriteBytes(home / "Posts/Index.txt", "tip_0002 : Paint a form\r\ntip_0001 : -x- dash\r\n");
    WriteBytes(home / "Posts/tip_0001.txt", "same words same words");
    WriteBytes(home / "Posts/tip_0002.txt", "Same Words, same words!");
  }
  TCliRun Run(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--home", home.Path()});
    return RunProgram(BRINDLE_CLI_PATH, args, input);
  }
  test::TTempDir home;
};

TEST_F(SearchCli, SearchPrintsTheFilteredRows) {
  TCliRun run = Run({"search", "--full", "words"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The second column tells where the hit is, not how many there are: 2 for the post's file, 1 for
  // its title.
  EXPECT_EQ(run.out, "2\t2\ttip_0002\tPaint a form\n1\t2\ttip_0001\t-x- dash\n");
  EXPECT_NE(run.err.find("status: Start search...\n"), std::string::npos);
  EXPECT_NE(run.err.find("status: Search finished!  0 results in topics,  2 results in files."),
            std::string::npos);

  // The double dash ends the options, so -x- reaches the search as a query. There its leading
  // minus excludes: the title "-x- dash" contains x- and drops out, which leaves tip_0002.
  run = Run({"search", "--", "-x-"});
  EXPECT_EQ(run.out, "2\t1\ttip_0002\tPaint a form\n");
  EXPECT_EQ(Run({"search", "-x-"}).status, 2);
}

// The first full-text search builds the index; searches with and without it print the same
// rows; index status tells what is indexed and what changed since.
TEST_F(SearchCli, SearchIndexBuildStatusAndSearch) {
  // A cache folder of its own guarantees that no index exists at the start, which the state none
  // below relies on.
  test::TTempDir cache;
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + cache.Path()};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home.Path()});
    return RunProgram(BRINDLE_CLI_PATH, args, {}, env);
  };
  const std::string header = "group\tname\tindexed\tstale\tbytes\tstate\n";
  TCliRun status = run({"index", "status"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_EQ(status.out, header + "1\tPosts\t0\t0\t0\tnone\n");

  // The scan without an index runs first and must not build one; its rows then serve as the
  // expected result for the indexed search.
  const TCliRun scanned = run({"search", "--full", "--no-index", "words"});
  EXPECT_EQ(scanned.err.find("Building search index"), std::string::npos);
  TCliRun indexed = run({"search", "--full", "words"});
  EXPECT_EQ(indexed.status, 0) << indexed.err;
  EXPECT_NE(indexed.err.find("status: Building search index (2/2) ...\n"), std::string::npos)
      << indexed.err;
  EXPECT_EQ(indexed.out, scanned.out);

  status = run({"index", "status"});
  // The size of the index is not fixed by the test, so a pattern accepts any number of bytes while
  // the other columns must match exactly.
  EXPECT_TRUE(std::regex_match(status.out, std::regex(header + "1\tPosts\t2\t0\t\\d+\tbuilt\n")))
      << status.out;

  // The new text no longer contains "words" and grows from 21 to 30 bytes. The post counts as
  // stale, and an answer taken from the old index entry would wrongly list it.
  WriteBytes(home / "Posts/tip_0001.txt", "other text, longer than before");
  EXPECT_TRUE(std::regex_search(run({"index", "status"}).out, std::regex("\t2\t1\t\\d+\tbuilt")));
  indexed = run({"search", "--full", "words"});
  EXPECT_EQ(indexed.out, "2\t2\ttip_0002\tPaint a form\n");
  EXPECT_EQ(indexed.out, run({"search", "--full", "--no-index", "words"}).out);
  const TCliRun built = run({"index", "build"});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.err.find("status: Search index ready: 2 posts.\n"), std::string::npos);

  // A file that is there but is no index is told as such, with its size and why.
  std::string file;
  // The test does not assume where in the cache the index lies or what it is called, and goes by
  // the extension.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cache.Path())) {
    if (entry.path().extension() == ".trigrams")
      file = entry.path().string();
  }
  ASSERT_FALSE(file.empty());
  WriteBytes(file, std::string(5000, 'z'));
  status = run({"index", "status"});
  EXPECT_EQ(status.status, 0) << status.err;
  const std::string unusable =
      header + "1\tPosts\t0\t0\t5000\tunusable: search index " + file + ": ";
  // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
  EXPECT_EQ(status.out.rfind(unusable, 0), 0u) << status.out;
  // One character beyond the prefix would be just the newline; more than that means a reason is
  // given. The next check makes sure that the reason stays on one line.
  EXPECT_GT(status.out.size(), unusable.size() + 1) << status.out;
  EXPECT_EQ(status.out.find('\n', unusable.size()), status.out.size() - 1) << status.out;
}

// search --all: every group of the groups file in its order (the separator "-" is no group),
// each hit after its group's number and name; the same lines with and without the index.
TEST_F(SearchCli, SearchOfEveryGroup) {
  // The separator takes up number 2 although it is not searched, so Delphi is 3 and Shared is 4.
  // It names the folder of Posts, whose hits would be printed twice if it were treated as a group.
  WriteBytes(home / "Brindle.ini",
             "[Posts]\r\nFolder=Posts\r\n[-]\r\nFolder=Posts\r\n[Delphi]\r\nFolder=Delphi\r\n"
             "[Shared]\r\nFolder=Shared\r\nCategory=Share\r\n");
  // C_000001 has no file, so it can be found by its title alone.
  WriteBytes(home / "Delphi/Index.txt", "C_000002 : Nothing\r\nC_000001 : Words in a title\r\n");
  WriteBytes(home / "Delphi/C_000002.txt", "find -print0 | xargs -0");
  WriteBytes(home / "Shared/Index.txt", "S_000001 : shared\r\n");
  WriteBytes(home / "Shared/S_000001.txt", "same words");
  test::TTempDir cache;
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home.Path(), "--group", "3"});
    return RunProgram(BRINDLE_CLI_PATH, args, {}, {"XDG_CACHE_HOME=" + cache.Path()});
  };
  // Without --full just the titles are searched. For -print0 two guards are needed: the double
  // dash keeps it from being read as an option, and the quotes passed within the query keep its
  // minus from excluding.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"search", "--all", "words"}, "3\tDelphi\t1\t1\tC_000001\tWords in a title\n"},
      {{"search", "--all", "--full", "words"},
       "1\tPosts\t2\t2\ttip_0002\tPaint a form\n1\tPosts\t1\t2\ttip_0001\t-x- dash\n"
       "3\tDelphi\t1\t1\tC_000001\tWords in a title\n4\tShared\t1\t2\tS_000001\tshared\n"},
      {{"search", "--full", "--all", "--", "\"-print0\""}, "3\tDelphi\t2\t2\tC_000002\tNothing\n"},
      {{"search", "--all", "zebra"}, ""},
  };
  for (const auto& c : cases) {
    for (const bool index : {true, false}) {
      std::vector<std::string> args = c.args;
      // The option goes right after the command word; placed at the end it would follow the double
      // dash in one case and become part of the query.
      if (!index)
        args.insert(args.begin() + 1, "--no-index");
      const TCliRun found = run(args);
      EXPECT_EQ(found.status, 0) << found.err;
      EXPECT_EQ(found.out, c.out) << args.back();
      EXPECT_NE(found.err.find("status: Search finished!  "), std::string::npos) << found.err;
    }
  }
  // The current group is left as it was: a search without --all sees only it.
  EXPECT_EQ(run({"search", "--full", "words"}).out, "1\t1\tC_000001\tWords in a title\n");

  EXPECT_EQ(run({"search", "--all", "--every"}).status, 2);
  EXPECT_NE(run({"search", "--all", "--every"}).err.find("unknown option --every"),
            std::string::npos);
  // A parked group whose library cannot be read fails the search with the library's error.
  WriteBytes(home / "Brindle.ini",
             "[Posts]\r\nFolder=Posts\r\n[Gone]\r\nFolder=Gone\r\nPacked=On\r\n");
  WriteBytes(home / "PackedLibs/Gone.Idx", "not a library index");
  const TCliRun broken = run({"search", "--all", "words"});
  EXPECT_EQ(broken.status, 1) << broken.err;
  EXPECT_EQ(broken.out, "");
  EXPECT_NE(broken.err.find("error: "), std::string::npos) << broken.err;
}

TEST_F(SearchCli, DupcheckPrintsThePairs) {
  const TCliRun run = Run({"dupcheck"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Two rows make one pair, which the status line counts as 1 duplicate.
  EXPECT_EQ(run.out, "2\t0\ttip_0002\tPaint a form\n1\t1\ttip_0001\t-x- dash\n");
  EXPECT_NE(run.err.find("status: Done! Total 1 duplicate posts.\n"), std::string::npos);
}

TEST_F(SearchCli, FingerprintAndKeywords) {
  const TKeywordDictionary none;
  // The dash stands for standard input. Its text has leading spaces and a line end that the file
  // lacks, yet must give the same fingerprint.
  TCliRun run =
      Run({"fingerprint", home / "Posts/tip_0001.txt", "-"}, "  same words same words\r\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // The expected value is computed with the library function and an empty dictionary, as this home
  // has no dictionary file.
  const std::string print = PostFingerprint(none, "same words same words");
  EXPECT_EQ(run.out, print + "\t" + home / "Posts/tip_0001.txt" + "\n" + print + "\t-\n");

  run = Run({"keywords", "-"}, "Hello hello WORLD x1 ab_cd");
  // Words come out in lower case and once each, ab_cd is split at the underscore, and x1 yields no
  // keyword. The order is not alphabetical: cd comes before ab.
  EXPECT_EQ(run.out, "hello\r\nworld\r\ncd\r\nab\r\n");
}

TEST_F(SearchCli, DictionaryBuildDumpAndUse) {
  // The word list mixes both kinds of line end and holds abc twice in different case; the dump
  // shows it once, ahead of the word made of high bytes.
  WriteBytes(home / "words.txt", "\xB5\xE7\xC4\xD4\nabc\r\nABC\n");
  TCliRun run = Run({"dict", "build", home / "words.txt", "-o", home / "MD5Data.dat"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = Run({"dict", "dump", home / "MD5Data.dat"});
  EXPECT_EQ(run.out, "abc\r\n\xB5\xE7\xC4\xD4\r\n");
  // No dictionary is named here: the one just built is picked up from the home folder, which is
  // why it was written there as MD5Data.dat.
  run = Run({"keywords", "-"}, "xx \xB5\xE7\xC4\xD4");
  EXPECT_EQ(run.out, "\xB5\xE7\xC4\xD4\r\nxx\r\n");

  // Forty equal bytes are no dictionary. The command must fail with an error instead of carrying
  // on as if there were none.
  WriteBytes(home / "MD5Data.dat", std::string(40, '\x11'));
  run = Run({"keywords", "-"}, "abc");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("error: SDecomp: Data Error!"), std::string::npos);
}

TEST_F(SearchCli, ImportPrintsTheLog) {
  // The source index gives the bare number 5, which is matched with the file tip_0005.txt.
  WriteBytes(home / "src/index.txt", "5 : Five\r\n");
  WriteBytes(home / "src/tip_0005.txt", "five");
  const TCliRun run = Run({"import", home / "src"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Successfully imported:\n-----------------------\n5 : Five\n\nImport finished!\n"
            "0 files ignored!\n1 files imported successfully!!\n\nAttachment file copy "
            "completed.\nTotal: 0 .\n\n");
  // The imported post does not keep its number: it becomes tip_0003, the next one after the two
  // posts already in the group.
  EXPECT_EQ(ReadBytes(home / "Posts/tip_0003.txt"), "five");
}

}  // namespace
}  // namespace brindle
