// brindle-cli import-notes SRC [--into-groups|--into-this-group] [--skip-known]
#include <optional>
#include <stdexcept>

#include "catalogue/knowledge_base.h"
#include "cli/cli_session.h"
#include "notes/notes_import.h"
#include "util/files.h"
#include "util/frontend.h"

namespace brindle::cli {
namespace {

int ImportNotesCommand(TCliContext& context) {
  std::optional<std::string> folder;
  TNotesImportOptions options;
  for (const std::string& arg : context.args) {
    if (arg == "--into-groups")
      options.Target = TNotesTarget::IntoGroups;
    else if (arg == "--into-this-group")
      options.Target = TNotesTarget::IntoThisGroup;
    else if (arg == "--skip-known")
      options.SkipKnown = true;
    else if (arg.starts_with("--") || folder)
      throw TUsageError{"unexpected argument " + arg};
    else
      folder = WithTrailingSlash(arg);
  }
  if (!folder)
    throw TUsageError{"give the folder of notes to import"};
  if (!FolderExists(*folder))
    throw std::runtime_error("The folder " + *folder + " does not exist: nothing was imported.");
  const auto kb = OpenKnowledgeBase(context);
  TImportLogLines log;
  std::optional<TNotesImportCounts> counts;
  try {
    counts = ImportNotes(*kb, *folder, options, log);
  } catch (...) {
    for (const std::string& line : log.Lines)
      WriteOutput(line + '\n');
    throw;
  }
  std::string out;
  for (const std::string& line : log.Lines)
    out += line + '\n';
  WriteOutput(out);
  return counts && counts->Readable && !counts->Refused && !counts->Stopped ? kExitOk : kExitFailed;
}

const TCommandRegistration importNotes{
    {"import-notes", "SRC [--into-groups|--into-this-group] [--skip-known]", ImportNotesCommand}};

}  // namespace
}  // namespace brindle::cli
