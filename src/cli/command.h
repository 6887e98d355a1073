// Commands of brindle-cli. Each command file registers its commands with a static
// TCommandRegistration; main() parses the global options and dispatches.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_frontend.h"

namespace brindle::cli {

// Exit statuses shared by every command.
enum ExitStatus : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// A usage error inside a command: main() prints the message and the usage, exit status 2.
struct TUsageError {
  std::string message;
};

struct TCliContext {
  std::string home;               // the home (program) folder, already applied
  std::optional<int> group;       // --group N, for this one command
  bool answerYes = false;         // --yes
  std::vector<std::string> args;  // the command's own arguments
  TCliFrontEnd& frontEnd;
};

struct TCliCommand {
  std::string name;   // first word; several words ("dict build") are matched word by word
  std::string usage;  // one line: arguments after the name
  std::function<int(TCliContext&)> run;
};

// All registered commands, sorted by name.
std::vector<const TCliCommand*> AllCommands();

class TCommandRegistration {
 public:
  explicit TCommandRegistration(TCliCommand command);
};

}  // namespace brindle::cli
