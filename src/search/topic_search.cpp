#include "search/topic_search.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "library/biglib.h"
#include "search/event_pacer.h"
#include "search/post_reader.h"
#include "search/query.h"
#include "search/read_ahead.h"
#include "util/strtools.h"
#include "util/timing.h"

namespace brindle {
namespace {

// The entry's post name: the part before its first blank.
std::string EntryPostName(const std::string& entry) {
  return SearchedPostName(CopyBefore(entry, ' '));
}

}  // namespace

std::string SearchedPostName(std::string_view name) {
  return ExpandOldPostName(Trim(name));
}

void SearchTopics(TKnowledgeBase& kb, const std::string& query, bool fullText,
                  const TSearchPacing& pacing) {
  TTopicList& topics = kb.TopicList;
  TFrontEnd& frontEnd = kb.FrontEnd();
  TRunFlags& flags = kb.Flags();
  topics.HitList.ClearHits();
  topics.SetViewRowCount(0);
  topics.FilteredView = true;
  flags.StopRequested = false;
  flags.ListAllRequested = false;
  frontEnd.SetStatus("Start search...");

  const int count = topics.Entries.Count();
  TStopwatch stopwatch;
  const bool charWise = !kb.Catalogue.IsSysGroup();
  const bool parked = kb.Catalogue.IsParkedGroup();
  const TQuery matcher(query);

  // The entries are in memory: matching them all first changes nothing that can be seen,
  // and tells the readers which posts they need not read.
  std::vector<uint8_t> entryMatches(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    entryMatches[i] = matcher.Matches(topics.Entries.Get(i), charWise);

  const auto postPath = [&topics](int i) {
    return topics.GroupFolder() + EntryPostName(topics.Entries.Get(i)) + ".txt";
  };
  std::optional<TReadAhead<uint8_t>> readAhead;
  if (fullText && !parked && pacing.readerThreads > 0) {
    std::vector<std::string> paths(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (!entryMatches[i])
        paths[i] = postPath(i);
    }
    readAhead.emplace(
        std::move(paths),
        [&matcher, charWise](std::string_view text) -> uint8_t {
          return matcher.Matches(text, charWise);
        },
        pacing.readerThreads);
  }

  const auto stopping = [&flags] {
    return flags.StopRequested || flags.ListAllRequested || flags.Ending;
  };
  TPostReader reader;
  TEventPacer pacer(pacing.eventInterval);
  int entryHits = 0;
  int textHits = 0;
  for (int i = 0; i < count; ++i) {
    if (entryMatches[i]) {
      topics.HitList.AddHit(i, 1);
      ++entryHits;
    } else if (fullText) {
      bool textMatches = false;
      if (readAhead) {
        const uint8_t* result = readAhead->Get(static_cast<size_t>(i), [&] {
          frontEnd.ProcessPendingEvents();
          return !stopping();
        });
        if (result == nullptr)
          break;
        textMatches = *result != 0;
      } else if (parked) {
        textMatches = matcher.Matches(
            kb.GroupLibrary().ReadByName(EntryPostName(topics.Entries.Get(i))), charWise);
      } else {
        textMatches = matcher.Matches(reader.Read(postPath(i)), charWise);
      }
      if (textMatches) {
        topics.HitList.AddHit(i, 2);
        ++textHits;
      }
    }
    if (i % 1000 == 0) {
      if (topics.ViewRowCount() != topics.HitList.Count()) {
        topics.SetViewRowCount(topics.HitList.Count());
      }
      frontEnd.SetStatus("Searching (" + std::to_string(i) + "/" + std::to_string(count) + ") ...");
    }
    if (pacer.Due())
      frontEnd.ProcessPendingEvents();
    if (stopping())
      break;
  }
  readAhead.reset();

  std::string message = "Search finished!  " + std::to_string(entryHits) + " results in topics";
  if (fullText)
    message += ",  " + std::to_string(textHits) + " results in files.";
  message += ", time spent: " + std::to_string(stopwatch.StopwatchMs() / 1000) + "s";
  frontEnd.SetStatus(message);
  // A search ended by "All" (or a group change) shows the whole list.
  if (flags.ListAllRequested)
    topics.FilteredView = false;
  topics.SetViewRowCount(topics.FilteredView ? topics.HitList.Count() : topics.Entries.Count());
}

}  // namespace brindle
