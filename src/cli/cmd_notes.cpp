// brindle-cli import-notes SRC [--into-groups|--into-this-group] [--skip-known]: a folder of
// notes, a Zim notebook's folder or a CherryTree .ctb file
// brindle-cli export --format markdown|html|text [--all-groups] DEST
// brindle-cli backup FILE.tar.gz
// brindle-cli restore-backup FILE.tar.gz DEST
#include <optional>
#include <stdexcept>

#include "catalogue/knowledge_base.h"
#include "cli/cli_session.h"
#include "notes/backup.h"
#include "notes/notes_export.h"
#include "notes/notes_import.h"
#include "util/files.h"
#include "util/frontend.h"

namespace brindle::cli {
namespace {

// The log's lines on standard output.
void WriteLog(const TImportLogLines& log) {
  // Collects the whole log first, so it goes to standard output in one write; an empty log writes
  // no bytes.
  std::string out;
  for (const std::string& line : log.Lines)
    out += line + '\n';
  WriteOutput(out);
}

int ImportNotesCommand(TCliContext& context) {
  std::optional<std::string> folder;
  TNotesImportOptions options;
  // Options and the source may come in any order. When both target options are given the last one
  // wins; an unknown option or a second source is a usage error.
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
      folder = arg;
  }
  if (!folder)
    throw TUsageError{"give the folder of notes (or the .ctb file) to import"};
  // Checked before the knowledge base is opened, so a mistyped path fails without starting one.
  if (!PathExists(*folder))
    throw std::runtime_error(*folder + " does not exist: nothing was imported.");
  const auto kb = OpenKnowledgeBase(context);
  TImportLogLines log;
  std::optional<TNotesImportCounts> counts;
  try {
    counts = ImportNotes(*kb, *folder, options, log);
  } catch (...) {
    // The log is written before the exception goes on, so the user still sees which entries were
    // handled up to the failure.
    WriteLog(log);
    throw;
  }
  WriteLog(log);
  // An empty `counts` is tested first, since the fields may be read only when there is a result.
  // Failure is also reported for an unreadable source, a refusal or a stop.
  return counts && counts->Readable && !counts->Refused && !counts->Stopped ? kExitOk : kExitFailed;
}

int ExportCommand(TCliContext& context) {
  std::optional<std::string> destination;
  std::optional<TExportFormat> format;
  TExportOptions options;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    // A "--format" that comes last has no value to take; it falls through to the "--" branch below
    // and is reported as an unexpected argument.
    if (arg == "--format" && i + 1 < context.args.size()) {
      // The increment consumes the value, so in "--format html out" the loop goes on at "out" and
      // does not take "html" for the destination.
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
  // Neither has a default: leaving out the format is an error just like leaving out the folder.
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
  // Stricter than the import: a single missing item makes the exit status a failure, even though
  // the rest was exported.
  return counts && !counts->Refused && !counts->Stopped && counts->Missing == 0 ? kExitOk
                                                                                : kExitFailed;
}

int BackupCommand(TCliContext& context) {
  // Refuses a name starting with "--", so that a mistaken option does not become the name of an
  // archive.
  if (context.args.size() != 1 || context.args[0].starts_with("--"))
    throw TUsageError{"give the archive to write"};
  const auto kb = OpenKnowledgeBase(context);
  TImportLogLines log;
  const std::optional<TBackupCounts> counts = BackUpKnowledgeBase(*kb, context.args[0], log);
  WriteLog(log);
  return counts && !counts->Refused && !counts->Stopped ? kExitOk : kExitFailed;
}

// Restores without opening a knowledge base: the destination is a new folder.
int RestoreBackupCommand(TCliContext& context) {
  if (context.args.size() != 2)
    throw TUsageError{"give the archive and the new folder to restore into"};
  TImportLogLines log;
  // The result is a plain value here, not an optional, so Refused can be read without a test.
  // Messages go to the context's front end because there is no knowledge base to supply one.
  const TBackupCounts counts =
      RestoreBackup(context.args[0], context.args[1], context.frontEnd, log);
  WriteLog(log);
  return counts.Refused ? kExitFailed : kExitOk;
}

const TCommandRegistration backup{{"backup", "FILE.tar.gz", BackupCommand}};
const TCommandRegistration restoreBackup{
    {"restore-backup", "FILE.tar.gz DEST", RestoreBackupCommand}};

const TCommandRegistration exportGroups{
    {"export", "--format markdown|html|text [--all-groups] DEST", ExportCommand}};

const TCommandRegistration importNotes{
    {"import-notes", "SRC [--into-groups | --into-this-group] [--skip-known]", ImportNotesCommand}};

}  // namespace
}  // namespace brindle::cli
