// brindle-cli [--home DIR] [--group N] [--yes] [--encoding raw|locale] COMMAND [ARGS...]
#include <malloc.h>

#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/settings.h"
#include "cli/command.h"
#include "cli/text_streams.h"
#include "util/codepage.h"
#include "util/error_text.h"
#include "util/files.h"
#include "util/strtools.h"
#include "util/version.h"

namespace brindle::cli {
namespace {

std::string UsageText() {
  std::ostringstream out;
  out << "usage: brindle-cli [--home DIR] [--group N] [--yes] [--encoding raw|locale]\n"
         "                   COMMAND [ARGS...]\n\n"
         "  --home DIR   the knowledge base folder (default: $BRINDLE_HOME, else the\n"
         "               folder of this program when it is writable, else\n"
         "               $XDG_DATA_HOME/brindle/knowledge-base)\n"
         "  --group N    work on group N for this command only\n"
         "  --yes        answer every question with Yes\n"
         "  --encoding raw|locale\n"
         "               raw: texts in and out as stored bytes; locale: texts always in\n"
         "               the locale's character set (default: output converted on a\n"
         "               terminal; titles, names, queries and post text taken as UTF-8\n"
         "               under a UTF-8 locale when they are valid UTF-8 and not ASCII)\n"
         "  --version    the program's name and version\n\n"
         "commands:\n";
  for (const TCliCommand* command : AllCommands()) {
    out << "  " << command->name;
    if (!command->usage.empty())
      out << ' ' << command->usage;
    out << '\n';
  }
  return out.str();
}

int UsageError(const std::string& message) {
  // The message may repeat words typed by the user, so it goes through TerminalSafe; the usage
  // text is the program's own.
  StandardError().Write("brindle-cli: " + TerminalSafe(message) + "\n\n" + UsageText());
  return kExitUsage;
}

// The command whose (possibly several) words begin `words`; sets `used` to their number.
const TCliCommand* FindCommand(const std::vector<std::string>& words, size_t& used) {
  // The longest match wins. `used` is compared only once `best` is set, so its value on entry does
  // not matter. For `dict build list.txt`, "dict dump" fails at its second word, while "dict
  // build" matches with `used` 2, leaving list.txt as the argument.
  const TCliCommand* best = nullptr;
  for (const TCliCommand* command : AllCommands()) {
    std::istringstream nameWords(command->name);
    std::string word;
    size_t count = 0;
    bool matches = true;
    while (nameWords >> word) {
      // Running out of words is a mismatch too: `dict` alone matches neither "dict build" nor
      // "dict dump".
      if (count >= words.size() || words[count] != word) {
        matches = false;
        break;
      }
      ++count;
    }
    if (matches && (best == nullptr || count > used)) {
      best = command;
      used = count;
    }
  }
  return best;
}

int Run(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string home;
  std::optional<int> group;
  bool answerYes = false;
  size_t at = 0;
  for (; at < words.size() && words[at].starts_with("--"); ++at) {
    const std::string& option = words[at];
    if (option == "--help") {
      StandardOutput().Write(UsageText());
      return kExitOk;
    }
    if (option == "--version") {
      StandardOutput().Write(std::string(kProgramTitle) + "\n");
      return kExitOk;
    }
    if (option == "--yes") {
      answerYes = true;
    } else if (option == "--encoding" && at + 1 < words.size()) {
      const std::optional<TTextEncoding> encoding = ParseTextEncoding(words[++at]);
      if (!encoding)
        return UsageError("--encoding needs raw or locale");
      SetTextEncoding(*encoding);
    } else if ((option == "--home" || option == "--group") && at + 1 < words.size()) {
      const std::string value = words[++at];
      if (option == "--home") {
        home = value;
      } else {
        const long long number = StrToInt64Def(value, -1);
        if (number < 0 || number > 100000)
          return UsageError("--group needs a group number");
        group = static_cast<int>(number);
      }
    } else {
      return UsageError("unknown option " + option);
    }
  }
  words.erase(words.begin(), words.begin() + static_cast<long>(at));
  if (words.empty())
    return UsageError("no command given");

  size_t used = 0;
  const TCliCommand* command = FindCommand(words, used);
  if (command == nullptr)
    return UsageError("unknown command " + words.front());

  if (!home.empty())
    SetProgramFolder(home);
  // Texts given on the command line are converted before the knowledge base is opened.
  SetCodePage(KnowledgeBaseCodePage(ProgramPath("Setting.ini")));
  TCliFrontEnd frontEnd(answerYes);
  TCliFrontEnd::CatchInterrupts();
  TCliContext context{
      ProgramPath(""), group, answerYes,
      std::vector<std::string>(words.begin() + static_cast<long>(used), words.end()), frontEnd};
  try {
    const int status = command->run(context);
    if (TCliFrontEnd::Interrupted()) {
      frontEnd.ShowError("Stopped by Ctrl+C: what was done before it is kept.", {});
      return kExitFailed;
    }
    if (status == kExitOk && frontEnd.ErrorShown())
      return kExitFailed;
    // A command refused with a status or info line fails with that reason as its error.
    if (status == kExitFailed && !frontEnd.ErrorShown())
      frontEnd.ShowError(
          frontEnd.LastMessage().empty() ? "The command failed." : frontEnd.LastMessage(), {});
    return status;
  } catch (const TUsageError& error) {
    return UsageError(command->name + ": " + error.message);
  } catch (const std::exception& error) {
    frontEnd.ShowError(UserErrorText(error, frontEnd), {});
    return kExitFailed;
  }
}

// A command builds its large lists (a folder's stamps, the index's, the topic list) and
// drops them again several times over; handed out from the heap and kept there when freed,
// instead of mapped afresh each time, their pages are faulted in and zeroed once, not at
// every turn. The process ends soon after, which returns them all.
void KeepFreedMemory() {
  constexpr int kLargestHeapBlock = 512 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
}

}  // namespace
}  // namespace brindle::cli

int main(int argc, char** argv) {
  brindle::IgnoreFileSizeSignal();
  brindle::cli::KeepFreedMemory();
  return brindle::cli::Run(argc, argv);
}
