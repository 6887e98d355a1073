// brindle-cli import-notes SRC [--into-groups|--into-this-group] [--skip-known]
// brindle-cli export --format markdown|html|text [--all-groups] DEST
#include <optional>
#include <stdexcept>

#include "catalogue/knowledge_base.h"
#include "cli/cli_session.h"
#include "notes/notes_export.h"
#include "notes/notes_import.h"
#include "util/files.h"
#include "util/frontend.h"

namespace brindle::cli {
namespace {

// The log's lines on standard output.
void WriteLog(const TImportLogLines& log) {
  std::string out;
  for (const std::string& line : log.Lines)
    out += line + '\n';
  WriteOutput(out);
}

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
    WriteLog(log);
    throw;
  }
  WriteLog(log);
  return counts && counts->Readable && !counts->Refused && !counts->Stopped ? kExitOk : kExitFailed;
}

int ExportCommand(TCliContext& context) {
  std::optional<std::string> destination;
  std::optional<TExportFormat> format;
  TExportOptions options;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    if (arg == "--format" && i + 1 < context.args.size()) {
      format = ExportFormatNamed(context.args[++i]);
      if (!format)
        throw TUsageError{"--format needs markdown, html or text"};
    } else if (arg == "--all-groups") {
      options.AllGroups = true;
    } else if (arg.starts_with("--") || destination) {
      throw TUsageError{"unexpected argument " + arg};
    } else {
      destination = arg;
    }
  }
  if (!destination || !format)
    throw TUsageError{"give --format and the folder to export to"};
  options.Format = *format;
  const auto kb = OpenKnowledgeBase(context);
  TImportLogLines log;
  std::optional<TExportCounts> counts;
  try {
    counts = ExportGroups(*kb, *destination, options, log);
  } catch (...) {
    WriteLog(log);
    throw;
  }
  WriteLog(log);
  return counts && !counts->Refused && !counts->Stopped && counts->Missing == 0 ? kExitOk
                                                                                : kExitFailed;
}

const TCommandRegistration exportGroups{
    {"export", "--format markdown|html|text [--all-groups] DEST", ExportCommand}};

const TCommandRegistration importNotes{
    {"import-notes", "SRC [--into-groups|--into-this-group] [--skip-known]", ImportNotesCommand}};

}  // namespace
}  // namespace brindle::cli
