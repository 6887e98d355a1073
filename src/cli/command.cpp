/*
 * Collects the commands that static registrations hand in at program start and lists them by name
 * for the usage text and command matching.
 */
#include "cli/command.h"

#include <algorithm>
#include <memory>

namespace brindle::cli {
namespace {

// A function-local static exists from the first registration on, whatever order the files' statics
// are initialised in.
std::vector<std::unique_ptr<TCliCommand>>& Registry() {
  static std::vector<std::unique_ptr<TCliCommand>> commands;
  return commands;
}

}  // namespace

TCommandRegistration::TCommandRegistration(TCliCommand command) {
  Registry().push_back(std::make_unique<TCliCommand>(std::move(command)));
}

std::vector<const TCliCommand*> AllCommands() {
  std::vector<const TCliCommand*> all;
  for (const auto& command : Registry())
    all.push_back(command.get());
  std::sort(all.begin(), all.end(),
            [](const TCliCommand* a, const TCliCommand* b) { return a->name < b->name; });
  return all;
}

}  // namespace brindle::cli
