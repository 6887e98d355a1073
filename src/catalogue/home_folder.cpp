/*
 * Start-up gate that lets a run continue only when the folder named by the environment exists or
 * can be made.
 */
#include "catalogue/home_folder.h"

#include "util/files.h"
#include "util/frontend.h"

namespace brindle {

bool EnsureNamedHomeExists(const TProgramFolderChoice& home, TFrontEnd& frontEnd) {
  if (home.source != TProgramFolderSource::Environment || FolderExists(home.folder))
    return true;
  if (!frontEnd.AskYesNo("The knowledge base folder " + home.folder +
                             " (BRINDLE_HOME) does not exist.\r\nCreate it?",
                         "Brindle", true)) {
    // Declining shows no further message; the false result alone tells the caller.
    return false;
  }
  if (MakeDirPath(home.folder))
    return true;
  frontEnd.ShowError("Can not create the knowledge base folder " + home.folder);
  return false;
}

}  // namespace brindle
