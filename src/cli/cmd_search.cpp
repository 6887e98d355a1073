// brindle-cli search [--all] [--full] [--no-index] [--] QUERY | dupcheck
#include "catalogue/knowledge_base.h"
#include "cli/cli_session.h"
#include "cli/text_streams.h"
#include "search/search_strip.h"
#include "util/strtools.h"

namespace brindle::cli {
namespace {

// The rows of the topic view: number, mark, post name, title.
void WriteViewRows(const TKnowledgeBase& kb) {
  const TTopicList& topics = kb.TopicList;
  TListingWriter out(StandardOutput());
  for (int row = 0; row < topics.ViewRowCount(); ++row) {
    const auto data = topics.TopicViewData(row);
    if (!data)
      continue;
    const int mark = topics.Filtered() ? topics.Hits()[row].Mark : 0;
    out.Line({std::to_string(data->Number), std::to_string(mark), data->PostName, data->Title});
  }
  out.Finish();
}

// The hits of every group: group number, group name, then the fields of WriteViewRows.
void WriteGroupHits(const TGroupHits& hits) {
  TListingWriter out(StandardOutput());
  for (const TGroupHit& hit : hits.Hits()) {
    out.Line({std::to_string(hit.Group), hits.GroupName(hit.Group), std::to_string(hit.Number),
              std::to_string(hit.Mark), hit.PostName, hit.Title});
  }
  out.Finish();
}

int Search(TCliContext& context) {
  // The first full-text search of a group builds its index (or finishes a build that was
  // interrupted); a build that cannot be done now leaves the search to read every post.
  TSearchRequest request;
  request.Index = TIndexPolicy::BuildMissing;
  bool options = true;
  for (const std::string& arg : context.args) {
    if (options && arg == "--all") {
      request.Scope = TSearchScope::EveryGroup;
    } else if (options && arg == "--full") {
      request.Kind = TSearchKind::FullText;
    } else if (options && arg == "--no-index") {
      request.Index = TIndexPolicy::ReadEveryPost;
    } else if (options && arg == "--") {
      options = false;
    } else if (options && arg.starts_with("-")) {
      throw TUsageError{"unknown option " + arg + " (a query that begins with \"-\" follows --)"};
    } else {
      AppendSeparated(request.Query, UserText(arg, context.frontEnd));
    }
  }
  const auto kb = OpenKnowledgeBase(context);
  TSearchStrip strip(*kb);
  strip.SetEveryGroupHint("search --all");
  strip.GoSearch(request);
  if (request.Scope == TSearchScope::EveryGroup)
    WriteGroupHits(strip.GroupHits());
  else
    WriteViewRows(*kb);
  return kExitOk;
}

int DupCheck(TCliContext& context) {
  if (!context.args.empty())
    throw TUsageError{"takes no arguments"};
  const auto kb = OpenKnowledgeBase(context);
  TSearchStrip(*kb).CheckDuplicates();
  WriteViewRows(*kb);
  return kExitOk;
}

const TCommandRegistration search{{"search", "[--all] [--full] [--no-index] [--] QUERY", Search}};
const TCommandRegistration dupcheck{{"dupcheck", "", DupCheck}};

}  // namespace
}  // namespace brindle::cli
