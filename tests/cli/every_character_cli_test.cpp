// brindle-cli keeps every character: titles, post text from standard input or a file, group
// names and queries typed in UTF-8 are stored in GB18030 (GBK's bytes for GBK's characters,
// the four-byte form for the others), come back as typed, and are found by themselves only.
// A knowledge base kept in GBK asks before a character becomes "?".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/character_table.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::RunOnTerminal;
using test::RunProgram;
using test::TCliRun;
using test::WriteBytes;

const std::string kUtf8Locale = "LC_ALL=C.UTF-8";

// The characters every path is tried with. The stored bytes hold the digits 0 to 9 only inside
// four-byte characters.
const auto& kCharacters = test::kCharacterTable;
using test::TCharacter;

// "数据库连接池" and "数据库连接池的实现方法", and "实现", in UTF-8 and GBK.
const std::string kTitleUtf8 =
    "\xE6\x95\xB0\xE6\x8D\xAE\xE5\xBA\x93\xE8\xBF\x9E\xE6\x8E\xA5\xE6\xB1\xA0";
const std::string kTitleGbk = "\xCA\xFD\xBE\xDD\xBF\xE2\xC1\xAC\xBD\xD3\xB3\xD8";
const std::string kBodyUtf8 =
    kTitleUtf8 + "\xE7\x9A\x84\xE5\xAE\x9E\xE7\x8E\xB0\xE6\x96\xB9\xE6\xB3\x95\n";
const std::string kBodyGbk = kTitleGbk + "\xB5\xC4\xCA\xB5\xCF\xD6\xB7\xBD\xB7\xA8\n";
const std::string kImplementUtf8 = "\xE5\xAE\x9E\xE7\x8E\xB0";

class EveryCharacterCli : public ::testing::Test {
 protected:
  EveryCharacterCli() { WriteBytes(home / "Brindle.ini", "[Notes]\r\nFolder=Posts\r\n"); }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--home", home.Path()});
    return args;
  }
  TCliRun OnPipe(std::vector<std::string> args, const std::string& input = {}) {
    return RunProgram(BRINDLE_CLI_PATH, Args(std::move(args)), input, {kUtf8Locale});
  }
  TCliRun OnTerminal(std::vector<std::string> args) {
    return RunOnTerminal(BRINDLE_CLI_PATH, Args(std::move(args)), {kUtf8Locale});
  }
  std::string Index() const { return ReadBytes(home / "Posts/Index.txt"); }
  test::TTempDir home;
};

// The rule for text given to brindle-cli, shown with the issue's own command line: under a
// UTF-8 locale, UTF-8 input is converted and anything else is taken as stored bytes, on a
// terminal and on a pipe, from standard input or a file.
TEST_F(EveryCharacterCli, PostTextAndTitlesFollowTheEncodingRule) {
  WriteBytes(home / "utf8.txt", kBodyUtf8);
  WriteBytes(home / "gbk.txt", kBodyGbk);
  const struct {
    const char* what;
    bool terminal;
    std::vector<std::string> options;
    std::string title;
    std::string source;  // "-": the pipe's input, kBodyUtf8
    std::string storedTitle;
    std::string storedBody;
  } cases[] = {
      {"pipe, default", false, {}, kTitleUtf8, "-", kTitleGbk, kBodyGbk},
      {"pipe, --encoding locale",
       false,
       {"--encoding", "locale"},
       kTitleUtf8,
       "-",
       kTitleGbk,
       kBodyGbk},
      {"pipe, --encoding raw",
       false,
       {"--encoding", "raw"},
       kTitleUtf8,
       "-",
       kTitleUtf8,
       kBodyUtf8},
      {"terminal, UTF-8 file", true, {}, kTitleUtf8, home / "utf8.txt", kTitleGbk, kBodyGbk},
      {"terminal, GBK file", true, {}, kTitleUtf8, home / "gbk.txt", kTitleGbk, kBodyGbk},
      {"GBK title and file taken as bytes",
       false,
       {},
       kTitleGbk,
       home / "gbk.txt",
       kTitleGbk,
       kBodyGbk},
      {"--encoding raw, UTF-8 file",
       false,
       {"--encoding", "raw"},
       kTitleGbk,
       home / "utf8.txt",
       kTitleGbk,
       kBodyUtf8},
  };
  int posts = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"new-post", "--title", c.title, c.source});
    const TCliRun run = c.terminal ? OnTerminal(args) : OnPipe(args, kBodyUtf8);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.err << run.out;
    const std::string name = "C_00000" + std::to_string(++posts);
    EXPECT_EQ(ReadBytes(home / ("Posts/" + name + ".txt")), c.storedBody) << c.what;
    EXPECT_NE(Index().find(name + " : " + c.storedTitle + "\r\n"), std::string::npos) << c.what;
  }
  // The stored text reads back as typed and is found by a typed word.
  EXPECT_NE(OnTerminal({"read", "C_000001"}).out.find(kBodyUtf8), std::string::npos);
  EXPECT_EQ(OnPipe({"read", "C_000001"}).out, kBodyGbk);
  // Read one by one, and through the search index.
  const auto fullSearch = [](bool index, const std::string& query) {
    return index ? std::vector<std::string>{"search", "--full", query}
                 : std::vector<std::string>{"search", "--full", "--no-index", query};
  };
  for (const bool index : {false, true}) {
    const TCliRun found = OnPipe(fullSearch(index, kImplementUtf8));
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("\tC_000001\t"), std::string::npos) << found.out;
    EXPECT_EQ(found.out.find("\tC_000003\t"), std::string::npos) << found.out;  // raw UTF-8
  }
  // A four-byte character only in a text is found there, never by a digit inside it.
  const std::string emoji = kCharacters[0].utf8;
  ASSERT_EQ(OnPipe({"new-post", "--title", "plain", "-"}, "text " + emoji + "\n").status, 0);
  for (const bool index : {false, true}) {
    EXPECT_NE(OnPipe(fullSearch(index, emoji)).out.find("\tC_000008\tplain\n"), std::string::npos)
        << index;
    EXPECT_EQ(OnPipe(fullSearch(index, "9")).out, "") << index;
  }
}

// Every character of the table goes through a title, a post's text and a group name, reads
// back as typed, and is found by itself but never by a digit or letter of its bytes.
TEST_F(EveryCharacterCli, EveryCharacterIsStoredFoundAndReadBack) {
  WriteBytes(home / "Posts/Index.txt", "tip_0001 : Why? a question mark\r\n");
  WriteBytes(home / "Posts/tip_0001.txt", "?\r\n");
  int post = 1;
  for (const TCharacter& c : kCharacters) {
    ++post;
    const std::string name = (post < 10 ? "tip_000" : "tip_00") + std::to_string(post);
    const TCliRun added = OnPipe({"new-post", "--title", "x" + c.utf8 + "y", "-"}, c.utf8 + "\n");
    ASSERT_EQ(added.status, 0) << c.what << ": " << added.err;
    ASSERT_EQ(added.out, name + "\n") << c.what;
    EXPECT_NE(Index().find(name + " : x" + c.stored + "y\r\n"), std::string::npos) << c.what;
    EXPECT_EQ(ReadBytes(home / ("Posts/" + name + ".txt")), c.stored + "\n") << c.what;
    EXPECT_NE(OnTerminal({"read", name}).out.find("\n" + c.utf8 + "\n"), std::string::npos)
        << c.what;

    // Titles; texts read one by one; texts through the search index.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--no-index"}, {"--full", "--no-index"}, {"--full"}}) {
      std::vector<std::string> args{"search"};
      args.insert(args.end(), options.begin(), options.end());
      args.push_back(c.utf8);
      const TCliRun search = OnPipe(args);
      EXPECT_EQ(search.status, 0) << c.what;
      EXPECT_NE(search.out.find("\t" + name + "\tx" + c.stored + "y\n"), std::string::npos)
          << c.what << " " << options.front();
      // Never a title with a question mark: the query was not turned into "?".
      EXPECT_EQ(search.out.find("tip_0001"), std::string::npos) << c.what;
    }
  }
  // A digit inside a four-byte character is not found there: every hit has the digit in its
  // post name (the texts and titles hold digits only inside four-byte characters).
  for (const char digit : std::string("35679")) {
    const TCliRun search = OnPipe({"search", "--full", "--no-index", std::string(1, digit)});
    size_t lines = 0;
    for (size_t at = 0; at < search.out.size(); at = search.out.find('\n', at) + 1, ++lines) {
      const size_t nameStart = search.out.find('\t', search.out.find('\t', at) + 1) + 1;
      const std::string name = search.out.substr(nameStart, 8);
      EXPECT_NE(name.find(digit), std::string::npos) << digit << ": " << name;
    }
    EXPECT_EQ(lines, 1u) << digit;  // tip_000N by its name only
  }
}

// Each encoding mode stores the same bytes when given the text in its own form: the default
// and --encoding locale take UTF-8, --encoding raw the stored bytes.
TEST_F(EveryCharacterCli, EveryEncodingModeStoresEveryCharacter) {
  WriteBytes(home / "Posts/Index.txt", "tip_0001 : one\r\n");
  const struct {
    const char* what;
    std::vector<std::string> options;
    bool givenStored;
  } modes[] = {
      {"default", {}, false},
      {"--encoding locale", {"--encoding", "locale"}, false},
      {"--encoding raw", {"--encoding", "raw"}, true},
  };
  for (const auto& mode : modes) {
    for (const TCharacter& c : kCharacters) {
      const std::string& given = mode.givenStored ? c.stored : c.utf8;
      std::vector<std::string> args = mode.options;
      args.insert(args.end(), {"edit-post", "tip_0001", "--title", "t" + given, "--body", "-"});
      const TCliRun run = OnPipe(args, given + "\r\n");
      ASSERT_EQ(run.status, 0) << mode.what << ", " << c.what << ": " << run.err;
      EXPECT_EQ(Index(), "tip_0001 : t" + c.stored + "\r\n") << mode.what << ", " << c.what;
      EXPECT_EQ(ReadBytes(home / "Posts/tip_0001.txt"), c.stored + "\r\n")
          << mode.what << ", " << c.what;
    }
  }
}

TEST_F(EveryCharacterCli, GroupNamesKeepEveryCharacter) {
  std::string expected = "1\tNotes\t\t\tPosts\n";
  int group = 1;
  for (const TCharacter& c : kCharacters) {
    const std::string folder = "Posts" + std::to_string(++group);
    const TCliRun run = OnPipe({"add-group", "Group " + c.utf8, folder});
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
    EXPECT_NE(ReadBytes(home / "Brindle.ini").find("[Group " + c.stored + "]\r\nFolder=" + folder),
              std::string::npos)
        << c.what;
    expected += std::to_string(group) + "\tGroup " + c.utf8 + "\t\t\t" + folder + "\n";
  }
  EXPECT_NE(OnTerminal({"groups"}).out.find(expected), std::string::npos)
      << OnTerminal({"groups"}).out;
}

// A knowledge base that keeps GBK names what GBK cannot hold before anything is written: the
// command fails unless --yes agrees to store "?".
TEST_F(EveryCharacterCli, AGbkKnowledgeBaseAsksBeforeStoringQuestionMarks) {
  WriteBytes(home / "Setting.ini", "[config]\r\nCodePage=GBK\r\n");
  const std::string emoji = kCharacters[0].utf8;
  const TCliRun refused = OnPipe({"new-post", "--title", "\xE4\xB8\xAD" + emoji});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("question: The code page GBK cannot hold these characters: U+1F600"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("-> no"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(home / "Posts/Index.txt"));

  const TCliRun agreed = OnPipe({"--yes", "new-post", "--title", "\xE4\xB8\xAD" + emoji});
  EXPECT_EQ(agreed.status, 0) << agreed.err;
  EXPECT_EQ(Index(), "C_000001 : \xD6\xD0?\r\n");
  // A group name likewise.
  EXPECT_EQ(OnPipe({"add-group", "G" + emoji, "Other"}).status, 1);
  EXPECT_EQ(ReadBytes(home / "Brindle.ini").find("Other"), std::string::npos);
}

}  // namespace
}  // namespace brindle
