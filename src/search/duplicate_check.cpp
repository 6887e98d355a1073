#include "search/duplicate_check.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/index_source.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/post_store.h"
#include "fingerprint/fingerprint.h"
#include "index/post_reader.h"
#include "index/post_stamps.h"
#include "index/search_index.h"
#include "library/biglib.h"
#include "search/event_pacer.h"
#include "search/fingerprint_cache.h"
#include "search/read_ahead.h"
#include "util/sizes.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The post name of an entry as the check reads it: the part before the first ":".
std::string CheckedPostName(std::string_view entry) {
  return SearchedPostName(CopyBefore(entry, ':'));
}

// The stamp of each post file of `names` in `folder`, read in one pass over the folder;
// nullopt for a name that is not a plain post file there.
std::vector<std::optional<TPostStamp>> PostStamps(const std::string& folder,
                                                  const std::vector<std::string>& names) {
  std::vector<std::optional<TPostStamp>> stamps(names.size());
  const std::optional<TNamedStamps> files = ReadFolderStamps(folder);
  if (!files)
    return stamps;
  for (size_t i = 0; i < names.size(); ++i) {
    const auto found = std::lower_bound(
        files->begin(), files->end(), names[i],
        [](const auto& file, const std::string& name) { return file.first < name; });
    if (found != files->end() && found->first == names[i])
      stamps[i] = found->second;
  }
  return stamps;
}

// A folder group's fingerprints kept from the last check, and which of them still hold.
struct TKeptFingerprints {
  explicit TKeptFingerprints(size_t posts) : stamps(posts), reused(posts) {}
  std::optional<TFingerprintCache> cache;
  std::vector<std::optional<TPostStamp>> stamps;        // per post, read before its file
  std::vector<std::optional<std::string_view>> reused;  // per post whose stamp still holds
};

// The fingerprints kept for the posts `names` of the current folder group: a post whose file
// has the stamp it had then is not read again.
TKeptFingerprints KeptFingerprints(const TKnowledgeBase& kb, const std::string& dependencies,
                                   const std::vector<std::string>& names) {
  TKeptFingerprints kept(names.size());
  kept.cache.emplace(
      GroupCacheFilePath(kb.SearchIndexFolder, IndexSourceOf(kb.Catalogue), ".fingerprints"),
      dependencies);
  kept.stamps = PostStamps(kb.TopicList.GroupFolder(), names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (kept.stamps[i])
      kept.reused[i] = kept.cache->Reuse(names[i], *kept.stamps[i]);
  }
  return kept;
}

void Check(TKnowledgeBase& kb, TFingerprinter& fingerprinter, const TSearchPacing& pacing) {
  TTopicList& topics = kb.TopicList;
  TFrontEnd& frontEnd = kb.FrontEnd();
  TOperationRunner& operations = kb.Operations();
  topics.StartFilteredView();

  const TTopicEntries& entries = topics.Entries();
  const int total = entries.Count();
  std::vector<std::string> names(ToSize(total));
  for (int i = 0; i < total; ++i)
    names[ToSize(i)] = CheckedPostName(entries.Get(i));
  const bool parked = kb.Catalogue.IsParkedGroup();
  const TPostGroup postGroup = kb.CurrentPostGroup();

  // The dictionary file as it is now: the fingerprints kept are those of this dictionary,
  // which is read again when the file changed since it was last read.
  const std::string dependencies = FingerprintDependencies(fingerprinter.DictionaryPath());
  TKeptFingerprints kept(names.size());
  if (!parked && !kb.SearchIndexFolder.empty())
    kept = KeptFingerprints(kb, dependencies, names);
  std::optional<TFingerprintCache>& cache = kept.cache;
  const std::vector<std::optional<TPostStamp>>& stamps = kept.stamps;
  const std::vector<std::optional<std::string_view>>& reused = kept.reused;
  const bool reading = std::any_of(reused.begin(), reused.end(),
                                   [](const auto& fingerprint) { return !fingerprint; });
  // Loaded here, so that a corrupt dictionary ends the check before it starts.
  const TKeywordDictionary* dictionary =
      reading ? &fingerprinter.Dictionary(dependencies) : nullptr;
  // The fingerprint of a trimmed post text; empty for an empty post.
  const auto fingerprintOf = [dictionary](std::string_view text) {
    const std::string_view trimmed = TrimView(text);
    return trimmed.empty() ? std::string() : PostFingerprint(*dictionary, trimmed);
  };
  const auto postPath = [&topics, &names](size_t i) {
    return TPostStore::PostPath(topics.GroupFolder(), names[i]);
  };
  std::optional<TReadAhead<std::string>> readAhead;
  if (!parked && reading && pacing.readerThreads > 0) {
    std::vector<std::string> paths(names.size());  // empty: a kept fingerprint, not read
    for (size_t i = 0; i < names.size(); ++i) {
      if (!reused[i])
        paths[i] = postPath(i);
    }
    readAhead.emplace(std::move(paths), fingerprintOf, pacing.readerThreads);
  }

  const auto stopping = [&operations] { return operations.Stopping(); };
  // Fingerprint -> the index of the first post that had it. The keys view the kept
  // fingerprints in the cache and those taken now, which `taken` holds.
  std::unordered_map<std::string_view, int> seen;
  seen.reserve(names.size());
  std::deque<std::string> taken;
  TPostReader reader;
  TEventPacer pacer(pacing.eventInterval);
  int duplicates = 0;
  bool whole = true;
  for (int i = 0; i < total; ++i) {
    if (pacer.Due())
      frontEnd.ProcessPendingEvents();
    if (stopping()) {
      whole = false;
      break;
    }
    const size_t at = ToSize(i);
    const std::string& name = names[at];
    std::string_view fingerprint;
    if (reused[at]) {
      fingerprint = *reused[at];
    } else if (readAhead) {
      const std::string* result = readAhead->Get(at, [&] {
        frontEnd.ProcessPendingEvents();
        return !stopping();
      });
      if (result == nullptr) {
        whole = false;
        break;
      }
      fingerprint = taken.emplace_back(*result);
    } else if (parked) {
      fingerprint = taken.emplace_back(fingerprintOf(TPostStore::ReadPost(postGroup, name).Text));
    } else {
      fingerprint = taken.emplace_back(fingerprintOf(reader.Read(postPath(at))));
    }
    if (cache && stamps[at] && !reused[at])
      cache->Keep(name, *stamps[at], std::string(fingerprint));
    if (fingerprint.empty()) {
      frontEnd.SetStatus(frontEnd.Tr("Empty post."));
      continue;
    }
    operations.SetProgress(i + 1, total);
    const std::string position = std::to_string(i + 1) + "/" + std::to_string(total);
    const auto [first, added] = seen.try_emplace(fingerprint, i);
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
        " * " + Trim(CopyAfter(entries.Get(i), ':')));
    topics.ShowHitsSoFar();
  }
  readAhead.reset();
  if (cache)
    cache->Save(whole);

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
