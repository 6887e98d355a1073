// The command table is the one source of brindle-cli's commands: the man page lists exactly
// the commands and arguments that --help lists, and the bash completion offers every command,
// subcommand and option among them.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace brindle {
namespace {

// "name usage" of each command that --help lists, its explanation left out.
std::set<std::string> HelpCommands() {
  const test::TCliRun help = test::RunProgram(BRINDLE_CLI_PATH, {"--help"});
  EXPECT_EQ(help.status, 0);
  std::set<std::string> commands;
  std::istringstream lines(help.out.substr(help.out.find("commands:\n") + 10));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  "))
      continue;
    line = line.substr(
        2, line.find("   (") == std::string::npos ? std::string::npos : line.find("   (") - 2);
    commands.insert(line);
  }
  return commands;
}

// The entries of the man page's COMMANDS section (a line followed by its indented
// description), without their bold and italic marks.
std::set<std::string> ManPageCommands() {
  const std::string page = test::ReadBytes(BRINDLE_SOURCE_DIR "/data/man/brindle-cli.1.scd");
  const size_t start = page.find("# COMMANDS\n");
  const std::string section = page.substr(start, page.find("\n# ", start + 1) - start);
  std::vector<std::string> lines;
  std::istringstream in(section);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::set<std::string> commands;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.starts_with("*") || !lines[i + 1].starts_with("\t"))
      continue;
    std::string plain;
    for (const char c : line) {
      if (c != '*' && c != '_')
        plain += c;
    }
    commands.insert(plain);
  }
  return commands;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

TEST(DocumentsCliTest, TheManPageListsTheCommandsOfHelp) {
  const std::set<std::string> help = HelpCommands();
  ASSERT_GT(help.size(), 10u);
  EXPECT_EQ(ManPageCommands(), help);
}

TEST(DocumentsCliTest, TheCompletionOffersEveryCommandAndOption) {
  const std::string completion =
      test::ReadBytes(BRINDLE_SOURCE_DIR "/data/brindle-cli.bash-completion");
  const auto offered = [&completion](const std::string& word) {
    return completion.find(" " + word + " ") != std::string::npos ||
           completion.find(" " + word + "\"") != std::string::npos ||
           completion.find("\"" + word + " ") != std::string::npos ||
           completion.find(" " + word + "\n") != std::string::npos;
  };
  for (const std::string& command : HelpCommands()) {
    SCOPED_TRACE(command);
    const std::vector<std::string> words = Words(command);
    EXPECT_TRUE(offered(words[0]));
    // A second word that is no argument ("dict build", "share upload") is a subcommand.
    if (words.size() > 1 && std::islower(static_cast<unsigned char>(words[1][0]))) {
      EXPECT_TRUE(offered(words[1]));
    }
    for (std::string word : words) {
      word = word.substr(word.find_first_not_of('['));
      word = word.substr(0, word.find(']'));
      if (word.starts_with("--")) {
        EXPECT_TRUE(offered(word)) << word;
      }
    }
  }
}

}  // namespace
}  // namespace brindle
