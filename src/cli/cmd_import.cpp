// brindle-cli import SRC
#include "catalogue/knowledge_base.h"
#include "cli/cli_session.h"
#include "import/folder_import.h"
#include "import/source_folder.h"
#include "util/files.h"

namespace brindle::cli {
namespace {

int Import(TCliContext& context) {
  if (context.args.size() != 1)
    throw TUsageError{"give the folder to import from"};
  const std::string folder = ImportSourceFolder(context.args[0]);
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
  try {
    ImportNow(*kb, folder, lines, log);
  } catch (...) {
    // What was imported before the failure is still reported.
    writeLog();
    throw;
  }
  writeLog();
  return kExitOk;
}

const TCommandRegistration import{{"import", "SRC", Import}};

}  // namespace
}  // namespace brindle::cli
