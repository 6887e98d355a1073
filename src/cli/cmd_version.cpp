// brindle-cli version
#include <cstdio>

#include "cli/command.h"
#include "util/version.h"

namespace brindle::cli {
namespace {

const TCommandRegistration version{{"version", "", [](TCliContext&) {
                                      std::printf("%s\n", kProgramTitle);
                                      return kExitOk;
                                    }}};

}  // namespace
}  // namespace brindle::cli
