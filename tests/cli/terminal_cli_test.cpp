// brindle-cli on a terminal and on pipes: code-page texts shown in the locale's character set
// on a terminal, stored bytes on pipes, and typed UTF-8 arguments taken into the code page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::RunOnTerminal;
using test::RunProgram;
using test::TCliRun;
using test::WriteBytes;

// "中文标题" and "笔记" in GBK and in UTF-8.
const std::string kTitleGbk = "\xD6\xD0\xCE\xC4\xB1\xEA\xCC\xE2";
const std::string kTitleUtf8 = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xA0\x87\xE9\xA2\x98";
// This is the first half of the title, so a search for it finds tip_0001 once the query is in the
// code page.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";  // "中文"
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kGroupGbk = "\xB1\xCA\xBC\xC7";
const std::string kGroupUtf8 = "\xE7\xAC\x94\xE8\xAE\xB0";
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

const std::string kUtf8Locale = "LC_ALL=C.UTF-8";

class TerminalCli : public ::testing::Test {
 protected:
  TerminalCli() {
    // The group name is stored as GBK bytes, so messages that mention the group show whether they
    // were converted.
    WriteBytes(home / "Brindle.ini", "[" + kGroupGbk + "]\r\nFolder=Posts\r\n");
    // tip_0002's title holds a byte that GBK does not define on its own.
    WriteBytes(home / "Posts/Index.txt", "tip_0002 : \xFF odd\r\ntip_0001 : " + kTitleGbk + "\r\n");
    WriteBytes(home / "Posts/tip_0001.txt", "body");
    WriteBytes(home / "Posts/tip_0002.txt", "body");
  }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--home", home.Path()});
    return args;
  }
  // A terminal carries both output streams, so tests look for status and error lines in run.out
  // here.
  TCliRun OnTerminal(std::vector<std::string> args, const std::string& locale = kUtf8Locale) {
    return RunOnTerminal(BRINDLE_CLI_PATH, Args(std::move(args)), {locale});
  }
  // Same arguments and locale as on a terminal, but with the streams kept apart: messages arrive
  // in run.err and data in run.out.
  TCliRun OnPipe(std::vector<std::string> args, const std::string& locale = kUtf8Locale) {
    return RunProgram(BRINDLE_CLI_PATH, Args(std::move(args)), {}, {locale});
  }
  test::TTempDir home;
};

// These rows are built from the constants above. Objects in one file are initialised from top to
// bottom, so they must stay below them.
const std::string kStoredRows = "2\ttip_0002\t\xFF odd\n1\ttip_0001\t" + kTitleGbk + "\n";
const std::string kUtf8Rows =
    "2\ttip_0002\t" + kReplacement + " odd\n1\ttip_0001\t" + kTitleUtf8 + "\n";

TEST_F(TerminalCli, OutputIsConvertedOnATerminalAndStoredBytesOnAPipe) {
  const struct {
    const char* what;
    bool terminal;
    std::vector<std::string> args;
    std::string locale;
    std::string expected;
  } cases[] = {
      {"terminal, UTF-8 locale", true, {"topics"}, kUtf8Locale, kUtf8Rows},
      {"pipe, UTF-8 locale", false, {"topics"}, kUtf8Locale, kStoredRows},
      {"terminal, --encoding raw", true, {"--encoding", "raw", "topics"}, kUtf8Locale, kStoredRows},
      {"pipe, --encoding locale",
       false,
       {"--encoding", "locale", "topics"},
       kUtf8Locale,
       kUtf8Rows},
      {"terminal, ASCII locale",
       true,
       {"topics"},
       "LC_ALL=C",
       "2\ttip_0002\t? odd\n1\ttip_0001\t????\n"},
  };
  // The locale decides what a converted text can hold. Under the ASCII locale the title's four
  // characters become four question marks, one for each character and not for each of its eight
  // bytes, and the undefined byte becomes one too.
  for (const auto& c : cases) {
    const TCliRun run = c.terminal ? OnTerminal(c.args, c.locale) : OnPipe(c.args, c.locale);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    // On a terminal the status lines come first, on the same terminal.
    EXPECT_TRUE(run.out.ends_with(c.expected)) << c.what << ":\n" << run.out;
  }
}

TEST_F(TerminalCli, ListingOfManyBlocksIsWrittenWholeAndConverted) {
  // Posts tip_1000 to tip_9999: far more than one block of output, with a two-byte character
  // on every line; the list numbers them 9000 down to 1.
  std::string index;
  std::string stored;
  std::string utf8;
  for (int number = 9999; number >= 1000; --number) {
    const std::string name = "tip_" + std::to_string(number);
    const std::string row = std::to_string(number - 999) + "\t" + name + "\t";
    index += name + " : " + kTitleGbk + " " + std::to_string(number) + "\r\n";
    stored += row + kTitleGbk + " " + std::to_string(number) + "\n";
    utf8 += row + kTitleUtf8 + " " + std::to_string(number) + "\n";
  }
  WriteBytes(home / "Posts/Index.txt", index);
  // The fixture's posts are not in this list: unlisted, they would be listed again.
  std::filesystem::remove(home / "Posts/tip_0001.txt");
  std::filesystem::remove(home / "Posts/tip_0002.txt");
  const struct {
    const char* what;
    bool terminal;
    std::vector<std::string> args;
    const std::string& expected;
  } cases[] = {
      {"pipe", false, {"topics"}, stored},
      {"pipe, --encoding locale", false, {"--encoding", "locale", "topics"}, utf8},
      {"terminal", true, {"topics"}, utf8},
  };
  for (const auto& c : cases) {
    const TCliRun run = c.terminal ? OnTerminal(c.args) : OnPipe(c.args);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    // On a terminal the status lines come first.
    ASSERT_TRUE(run.out.ends_with(c.expected)) << c.what;
    EXPECT_EQ(run.out.find("9000\ttip_9999\t"), run.out.size() - c.expected.size()) << c.what;
  }
}

TEST_F(TerminalCli, MessagesOnATerminalAreConvertedToo) {
  // The post does not exist, so the command fails with a message that names the group, which puts
  // a code-page text into an error line.
  const TCliRun terminal = OnTerminal({"delete-post", "tip_0099"});
  EXPECT_EQ(terminal.status, 1);
  EXPECT_NE(terminal.out.find("status: Current Group: { " + kGroupUtf8 + " }"), std::string::npos)
      << terminal.out;
  EXPECT_NE(terminal.out.find("error: No post named tip_0099 in group " + kGroupUtf8 + "\n"),
            std::string::npos)
      << terminal.out;

  // The same message on a pipe keeps the group name in its stored GBK bytes, although the locale
  // is UTF-8.
  const TCliRun pipe = OnPipe({"delete-post", "tip_0099"});
  EXPECT_NE(pipe.err.find("error: No post named tip_0099 in group " + kGroupGbk + "\n"),
            std::string::npos)
      << pipe.err;
}

// A title listed by another program may hold GB18030's form of a C1 control (here CSI,
// U+009B): converted for a UTF-8 terminal it is shown, never sent; a pipe gets the stored bytes.
TEST_F(TerminalCli, C1ControlsOfAConvertedTitleAreShownOnATerminal) {
  const std::string csi = "\x81\x30\x83\x37";
  WriteBytes(home / "Posts/Index.txt", "tip_0002 : plain\r\ntip_0001 : red" + csi + "31mtext\r\n");
  const TCliRun terminal = OnTerminal({"topics"});
  EXPECT_EQ(terminal.status, 0) << terminal.out;
  EXPECT_NE(terminal.out.find("1\ttip_0001\tred\\u009b31mtext\n"), std::string::npos)
      << testing::PrintToString(terminal.out);
  EXPECT_EQ(terminal.out.find("\xc2\x9b"), std::string::npos) << terminal.out;
  EXPECT_EQ(OnPipe({"topics"}).out, "2\ttip_0002\tplain\n1\ttip_0001\tred" + csi + "31mtext\n");
}

TEST_F(TerminalCli, TypedUtf8ArgumentsAreTakenIntoTheCodePage) {
  // The stored title is GBK, so a query matches only when it reaches the search in GBK. The bytes
  // D6 D0 are no UTF-8 sequence, which is how a GBK query can be told apart and left as it is.
  const std::string hit = "1\t1\ttip_0001\t" + kTitleGbk + "\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string locale;
    std::string expected;
  } cases[] = {
      {"UTF-8 query under a UTF-8 locale", {"search", kChineseUtf8}, kUtf8Locale, hit},
      {"GBK query (not UTF-8) is taken as bytes", {"search", kChineseGbk}, kUtf8Locale, hit},
      {"--encoding raw keeps the UTF-8 bytes",
       {"--encoding", "raw", "search", kChineseUtf8},
       kUtf8Locale,
       ""},
      {"no conversion under an ASCII locale", {"search", kChineseUtf8}, "LC_ALL=C", ""},
  };
  for (const auto& c : cases) {
    // The runs use a pipe, so the output stays in stored bytes and the result depends on the
    // conversion of the query alone.
    const TCliRun run = OnPipe(c.args, c.locale);
    // A search that finds nothing still exits with 0, so the unconverted queries show up as empty
    // output and not as failures.
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, c.expected) << c.what;
  }
}

TEST_F(TerminalCli, TypedTitleIsStoredInTheCodePage) {
  // The title goes in as twelve UTF-8 bytes and must be in the index as eight GBK bytes, under the
  // name that follows tip_0002.
  const TCliRun run = OnPipe({"new-post", "--title", kTitleUtf8});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadBytes(home / "Posts/Index.txt").find("tip_0003 : " + kTitleGbk + "\r\n"),
            std::string::npos);
}

TEST_F(TerminalCli, UnknownEncodingIsAUsageError) {
  // The topics command would succeed by itself, so status 2 comes from the encoding name, and the
  // message lists the values that are accepted.
  const TCliRun run = OnPipe({"--encoding", "utf16", "topics"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--encoding needs raw or locale"), std::string::npos);
}

TEST_F(TerminalCli, ReadColoursCodeWhenAskedOrOnATerminalWithoutNoColor) {
  // A post's own escape byte is shown escaped on a terminal, never passed on.
  WriteBytes(home / "Posts/tip_0001.txt",
             "while of\r\n```c\r\nint n = 42; /* \x1b[2J " + kChineseGbk + " */\r\n```\r\n");
  const std::string keyword = "\x1b[1;36mint\x1b[0m";
  const std::string number = "\x1b[35m42\x1b[0m";
  const struct {
    const char* what;
    bool terminal;
    std::vector<std::string> args;
    std::string noColor;
    bool coloured;
  } cases[] = {
      {"terminal", true, {"read", "tip_0001"}, "NO_COLOR=", true},
      {"terminal, NO_COLOR", true, {"read", "tip_0001"}, "NO_COLOR=1", false},
      {"terminal, NO_COLOR, --colour", true, {"read", "--colour", "tip_0001"}, "NO_COLOR=1", true},
      {"pipe", false, {"read", "tip_0001"}, "NO_COLOR=", false},
      {"pipe, --color", false, {"read", "tip_0001", "--color"}, "NO_COLOR=", true},
  };
  for (const auto& c : cases) {
    const TCliRun run =
        c.terminal ? RunOnTerminal(BRINDLE_CLI_PATH, Args(c.args), {kUtf8Locale, c.noColor})
                   : RunProgram(BRINDLE_CLI_PATH, Args(c.args), {}, {kUtf8Locale, c.noColor});
    EXPECT_EQ(run.out.find(keyword) != std::string::npos, c.coloured) << c.what << run.out;
    EXPECT_EQ(run.out.find(number) != std::string::npos, c.coloured) << c.what;
    // The prose before the block is no code.
    EXPECT_NE(run.out.find("while of"), std::string::npos) << c.what;
    EXPECT_EQ(run.out.find("mwhile"), std::string::npos) << c.what;
    if (c.terminal) {
      EXPECT_EQ(run.out.find("\x1b[2J"), std::string::npos) << c.what;
      EXPECT_NE(run.out.find(kChineseUtf8), std::string::npos) << c.what;
    }
  }
}

// A brindle-cli without the colouring module beside it (a copy elsewhere) shows the code plain
// and says which module it could not load, and why.
TEST_F(TerminalCli, ReadWithoutTheColouringModuleSaysWhy) {
  WriteBytes(home / "Posts/tip_0001.txt", "```c\r\nint n = 42;\r\n```\r\n");
  const std::string alone = home / "bin/brindle-cli";
  std::filesystem::create_directories(home / "bin");
  std::filesystem::copy_file(BRINDLE_CLI_PATH, alone);
  std::filesystem::permissions(alone, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  const TCliRun run = RunProgram(alone, Args({"read", "--colour", "tip_0001"}), {}, {kUtf8Locale});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("int n = 42;"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Code is shown without colours: Cannot load " + home.Path() +
                         "lib/brindle/modules/libbrindle-colouring.so: "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;

  // With the module, nothing is said.
  const TCliRun coloured =
      RunProgram(BRINDLE_CLI_PATH, Args({"read", "--colour", "tip_0001"}), {}, {kUtf8Locale});
  EXPECT_EQ(coloured.err.find("Code is shown"), std::string::npos) << coloured.err;
}

}  // namespace
}  // namespace brindle
