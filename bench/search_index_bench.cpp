// Full-text search with the search index, inside one process: the search of a rare word with
// the index open and the folder watched (no stamp comparison), the same search reading every
// post, and the stamp comparison that a first search (or an unwatched folder) makes.
//
// $BRINDLE_BENCH_HOME: a program folder whose first group is searched (make-corpus.py --home);
// its index is built first when missing. $BRINDLE_BENCH_CACHE: the index folder (default: the
// user's cache). $BRINDLE_BENCH_WORD: the word searched for (default someone1234).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "quiet_frontend.h"
#include "search/index_build.h"
#include "search/topic_search.h"
#include "util/files.h"

namespace {

using brindle::bench::TQuietFrontEnd;

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? value : fallback;
}

// A started knowledge base over the benchmark group, with its index built.
struct TIndexedGroup {
  TIndexedGroup() : kb(frontEnd) {
    brindle::SetProgramFolder(brindle::WithTrailingSlash(Env("BRINDLE_BENCH_HOME", "")));
    kb.SearchIndexFolder = Env("BRINDLE_BENCH_CACHE", brindle::DefaultIndexFolder().c_str());
    kb.Start(1);
    brindle::BuildSearchIndex(kb);
  }
  TQuietFrontEnd frontEnd;
  brindle::TKnowledgeBase kb;
};

void Search(benchmark::State& state, bool useIndex, bool watched) {
  TIndexedGroup group;
  group.kb.SearchIndex()->SetWatched(watched);
  const brindle::TSearchRequest request{
      Env("BRINDLE_BENCH_WORD", "someone1234"), brindle::TSearchKind::FullText,
      brindle::TSearchScope::ThisGroup,
      useIndex ? brindle::TIndexPolicy::AsItStands : brindle::TIndexPolicy::ReadEveryPost};
  brindle::SearchTopics(group.kb, request);  // the first search refreshes the index
  for (auto _ : state)
    brindle::SearchTopics(group.kb, request);
  state.counters["entries"] = group.kb.TopicList.Entries().Count();
  state.counters["hits"] = group.kb.TopicList.Hits().Count();
}

void BM_IndexedSearchWatched(benchmark::State& state) {
  Search(state, true, true);
}
void BM_IndexedSearchUnwatched(benchmark::State& state) {
  Search(state, true, false);
}
void BM_ScanSearch(benchmark::State& state) {
  Search(state, false, false);
}
BENCHMARK(BM_IndexedSearchWatched)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_IndexedSearchUnwatched)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ScanSearch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Comparing every post file's stamp with the index (a fresh index: nothing to read again).
void BM_IndexStampCheck(benchmark::State& state) {
  TIndexedGroup group;
  brindle::TGroupSearchIndex& index = *group.kb.SearchIndex();
  for (auto _ : state)
    benchmark::DoNotOptimize(index.Status().Stale);
  state.counters["posts"] = static_cast<double>(index.IndexedPosts());
}
BENCHMARK(BM_IndexStampCheck)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
