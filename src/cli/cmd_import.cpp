// brindle-cli import SRC
#include <optional>
#include <stdexcept>

#include "catalogue/knowledge_base.h"
#include "cli/cli_session.h"
#include "import/folder_import.h"
#include "import/source_folder.h"
#include "util/files.h"
#include "util/frontend.h"

namespace brindle::cli {
namespace {

// An import that copied none of the posts it could have is a failure; one that copied some
// says how many failed.
int ImportStatus(TFrontEnd& frontEnd, const std::string& folder,
                 const std::optional<TImportCounts>& counts) {
  if (!counts)
    return kExitFailed;  // refused: the status line said why
  if (!counts->indexFound) {
    frontEnd.ShowError("The folder " + folder + " holds no index.txt: nothing was imported.");
    return kExitFailed;
  }
  if (counts->stopped) {
    frontEnd.ShowError("Import stopped after " + std::to_string(counts->imported) + " posts.");
    return kExitFailed;
  }
  if (counts->failed == 0)
    return kExitOk;
  const std::string failed =
      std::to_string(counts->failed) + " of the listed posts could not be imported";
  if (counts->imported == 0) {
    frontEnd.ShowError(failed + ", and none was: nothing was imported.");
    return kExitFailed;
  }
  frontEnd.SetStatus(failed + "; " + std::to_string(counts->imported) + " were imported.");
  return kExitOk;
}

int Import(TCliContext& context) {
  if (context.args.size() != 1)
    throw TUsageError{"give the folder to import from"};
  const std::string folder = ImportSourceFolder(context.args[0]);
  if (!FolderExists(folder))
    throw std::runtime_error("The folder " + folder + " does not exist: nothing was imported.");
  const auto kb = OpenKnowledgeBase(context);
  if (kb->Catalogue.IsParkedGroup()) {
    kb->FrontEnd().ShowInfo(kParkedGroupImportRefusal);
    return kExitFailed;
  }
  if (!MayImportInto(*kb))
    return kExitFailed;
  // The source list: the lines of the folder's index.txt, as the import window loads them.
  const std::string index = TSourceFolder(folder).Find("index.txt");
  const std::vector<std::string> lines =
      index.empty() ? std::vector<std::string>() : SplitSourceLines(ReadFileStr(index));
  TImportLogLines log;
  const auto writeLog = [&log] {
    std::string out;
    for (const std::string& line : log.Lines)
      out += line + '\n';
    WriteOutput(out);
  };
  std::optional<TImportCounts> counts;
  try {
    counts = ImportNow(*kb, folder, lines, log);
  } catch (...) {
    // What was imported before the failure is still reported.
    writeLog();
    throw;
  }
  writeLog();
  return ImportStatus(kb->FrontEnd(), folder, counts);
}

const TCommandRegistration import{{"import", "SRC", Import}};

}  // namespace
}  // namespace brindle::cli
