// brindle-cli index build | index status: the full-text search index of the current group
// (built or brought up to date), and the state of every group's index.
#include "catalogue/index_source.h"
#include "catalogue/knowledge_base.h"
#include "cli/cli_session.h"
#include "search/index_build.h"

namespace brindle::cli {
namespace {

int BuildIndex(TCliContext& context) {
  if (!context.args.empty())
    throw TUsageError{"takes no arguments"};
  const auto kb = OpenKnowledgeBase(context);
  switch (BuildSearchIndex(*kb)) {
    case TIndexBuildResult::Ready:
      return kExitOk;
    case TIndexBuildResult::NoIndex:
      context.frontEnd.ShowError(
          "No search index folder: neither XDG_CACHE_HOME nor HOME is set, or no group is open.",
          {});
      return kExitFailed;
    case TIndexBuildResult::Refused:
    case TIndexBuildResult::Busy:
    case TIndexBuildResult::Stopped:
    case TIndexBuildResult::Failed:
      break;
  }
  return kExitFailed;
}

// One line per group: number, name, posts indexed, posts stale, file size in bytes, state
// ("none", "incomplete", "built", or "unusable: " and why, for a file that cannot be read).
int IndexStatus(TCliContext& context) {
  if (!context.args.empty())
    throw TUsageError{"takes no arguments"};
  const auto kb = OpenKnowledgeBase(context);
  if (kb->SearchIndexFolder.empty()) {
    context.frontEnd.ShowError("No search index folder: neither XDG_CACHE_HOME nor HOME is set.",
                               {});
    return kExitFailed;
  }
  std::string out = "group\tname\tindexed\tstale\tbytes\tstate\n";
  for (int number = 1; number <= kb->Catalogue.GroupCount(); ++number) {
    const TUserCategory& group = kb->Catalogue.Group(number);
    if (group.Name == "-" || group.Folder.empty())
      continue;
    TGroupSearchIndex index(kb->SearchIndexFolder, IndexSourceOf(kb->Catalogue, number));
    const TIndexStatus status = index.Status();
    const std::string state = !status.Exists             ? "none"
                              : !status.Unusable.empty() ? "unusable: " + status.Unusable
                              : !status.Complete         ? "incomplete"
                                                         : "built";
    out += std::to_string(number) + '\t' + group.Name + '\t' + std::to_string(status.Posts) + '\t' +
           std::to_string(status.Stale) + '\t' + std::to_string(status.FileBytes) + '\t' + state +
           '\n';
  }
  WriteOutput(out);
  return kExitOk;
}

const TCommandRegistration build{{"index build", "", BuildIndex}};
const TCommandRegistration status{{"index status", "", IndexStatus}};

}  // namespace
}  // namespace brindle::cli
