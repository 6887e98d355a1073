// brindle-cli version
#include <string>

#include "cli/cli_session.h"
#include "util/version.h"

namespace brindle::cli {
namespace {

// Registered during static initialisation like the other commands. The lambda ignores its context,
// so no knowledge base is opened.
const TCommandRegistration version{{"version", "", [](TCliContext&) {
                                      WriteOutput(std::string(kProgramTitle) + "\n");
                                      return kExitOk;
                                    }}};

}  // namespace
}  // namespace brindle::cli
