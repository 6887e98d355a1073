// brindle-cli park: "Park this group" on the current group (--yes answers its question).
#include "catalogue/parking.h"
#include "cli/cli_session.h"

namespace brindle::cli {
namespace {

int Park(TCliContext& context) {
  if (!context.args.empty())
    throw TUsageError{"park takes no arguments"};
  const auto kb = OpenKnowledgeBase(context);
  return ParkCurrentGroup(*kb) == TParkResult::Parked ? kExitOk : kExitFailed;
}

const TCommandRegistration park{{"park", "", Park}};

}  // namespace
}  // namespace brindle::cli
