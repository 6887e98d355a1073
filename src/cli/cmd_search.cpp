// brindle-cli search [--full] [--no-index] [--] QUERY | dupcheck
#include "catalogue/knowledge_base.h"
#include "cli/cli_session.h"
#include "cli/text_streams.h"
#include "index/search_index.h"
#include "search/index_build.h"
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

int Search(TCliContext& context) {
  bool fullText = false;
  bool useIndex = true;
  std::string query;
  bool options = true;
  for (const std::string& arg : context.args) {
    if (options && arg == "--full") {
      fullText = true;
    } else if (options && arg == "--no-index") {
      useIndex = false;
    } else if (options && arg == "--") {
      options = false;
    } else if (options && arg.starts_with("-")) {
      throw TUsageError{"unknown option " + arg + " (a query that begins with \"-\" follows --)"};
    } else {
      AppendSeparated(query, UserText(arg, context.frontEnd));
    }
  }
  const auto kb = OpenKnowledgeBase(context);
  TSearchPacing pacing;
  pacing.useIndex = useIndex;
  // The first full-text search of a group builds its index (or finishes a build that was
  // interrupted); a build that cannot be done now (another program builds the index, the
  // cache folder is unusable) leaves the search to read every post.
  if (fullText && useIndex && kb->SearchIndex() != nullptr && !kb->SearchIndex()->Ready()) {
    const TIndexBuildResult built = BuildSearchIndex(*kb, TIndexBuildCaller::Search);
    if (built == TIndexBuildResult::Failed || built == TIndexBuildResult::Busy)
      pacing.useIndex = false;
  }
  TSearchStrip(*kb, pacing).GoSearch(query, fullText);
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

const TCommandRegistration search{{"search", "[--full] [--no-index] [--] QUERY", Search}};
const TCommandRegistration dupcheck{{"dupcheck", "", DupCheck}};

}  // namespace
}  // namespace brindle::cli
