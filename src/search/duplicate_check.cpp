#include "search/duplicate_check.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "fingerprint/fingerprint.h"
#include "index/post_reader.h"
#include "library/biglib.h"
#include "search/event_pacer.h"
#include "search/read_ahead.h"
#include "util/sizes.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The post name of an entry as the check reads it: the part before the first ":".
std::string CheckedPostName(std::string_view entry) {
  return SearchedPostName(CopyBefore(entry, ':'));
}

void Check(TKnowledgeBase& kb, TFingerprinter& fingerprinter, const TSearchPacing& pacing) {
  TTopicList& topics = kb.TopicList;
  TFrontEnd& frontEnd = kb.FrontEnd();
  TOperationRunner& operations = kb.Operations();
  // Loaded here, so that a corrupt dictionary ends the check before it starts.
  const TKeywordDictionary& dictionary = fingerprinter.Dictionary();
  topics.StartFilteredView();

  const TTopicEntries& entries = topics.Entries();
  const int total = entries.Count();
  // The fingerprint of a trimmed post text; empty for an empty post.
  const auto fingerprintOf = [&dictionary](std::string_view text) {
    const std::string_view trimmed = TrimView(text);
    return trimmed.empty() ? std::string() : PostFingerprint(dictionary, trimmed);
  };
  const bool parked = kb.Catalogue.IsParkedGroup();
  const auto postPath = [&topics, &entries](int i) {
    return topics.GroupFolder() + CheckedPostName(entries.Get(i)) + ".txt";
  };
  std::optional<TReadAhead<std::string>> readAhead;
  if (!parked && pacing.readerThreads > 0) {
    std::vector<std::string> paths(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
      paths[ToSize(i)] = postPath(i);
    readAhead.emplace(std::move(paths), fingerprintOf, pacing.readerThreads);
  }

  const auto stopping = [&operations] { return operations.Stopping(); };
  // Fingerprint -> the index of the first post that had it.
  std::unordered_map<std::string, int> seen;
  TPostReader reader;
  TEventPacer pacer(pacing.eventInterval);
  int duplicates = 0;
  for (int i = 0; i < total; ++i) {
    if (pacer.Due())
      frontEnd.ProcessPendingEvents();
    if (stopping())
      break;
    const std::string_view entry = entries.Get(i);
    const std::string name = CheckedPostName(entry);
    std::string fingerprint;
    if (readAhead) {
      const std::string* result = readAhead->Get(static_cast<size_t>(i), [&] {
        frontEnd.ProcessPendingEvents();
        return !stopping();
      });
      if (result == nullptr)
        break;
      fingerprint = *result;
    } else if (parked) {
      fingerprint = fingerprintOf(kb.GroupLibrary().ReadByName(name));
    } else {
      fingerprint = fingerprintOf(reader.Read(postPath(i)));
    }
    if (fingerprint.empty()) {
      frontEnd.SetStatus(frontEnd.Tr("Empty post."));
      continue;
    }
    operations.SetProgress(i + 1, total);
    const std::string position = std::to_string(i + 1) + "/" + std::to_string(total);
    const auto [first, added] = seen.try_emplace(std::move(fingerprint), i);
    if (added) {
      frontEnd.SetStatus(position + " : " + name);
      continue;
    }
    const int j = first->second;
    topics.AddHit(j, 0);
    topics.AddHit(i, 1);
    ++duplicates;
    frontEnd.SetStatus(
        position + frontEnd.TrFormat(" Same MD5: %d / %d", {std::to_string(j), std::to_string(i)}) +
        " * " + Trim(CopyAfter(entry, ':')));
    topics.ShowHitsSoFar();
  }
  readAhead.reset();

  frontEnd.SetStatus(
      frontEnd.TrFormat("Done! Total %d duplicate posts.", {std::to_string(duplicates)}));
}

}  // namespace

bool CheckDuplicates(TKnowledgeBase& kb, TFingerprinter& fingerprinter,
                     const TSearchPacing& pacing) {
  return kb.Operations().Run(TOperationKind::DuplicateCheck,
                             [&] { Check(kb, fingerprinter, pacing); });
}

}  // namespace brindle
