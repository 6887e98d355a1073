// The knowledge base folder named by BRINDLE_HOME must exist before the program starts on
// it: a mistyped name would otherwise give an empty window and a failed write at exit.
#pragma once

#include "util/program_folder.h"

namespace brindle {

class TFrontEnd;

// A folder named by the environment that does not exist is reported with its path, and the
// user is asked whether to create it. False when the program should end: the user declined,
// or the folder could not be created (reported with its path). Other folders pass.
bool EnsureNamedHomeExists(const TProgramFolderChoice& home, TFrontEnd& frontEnd);

}  // namespace brindle
