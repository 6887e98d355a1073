// The search of every group as the desktop program runs it: every group's index built, the
// folders watched and the kept indexes checked fresh by the upkeep (TIndexUpkeep), then
// titles of every group, full text for a rare word and for a common one, and full text
// reading every post for comparison. The counter "first_hits_ms" is the mean time from the
// search's start to the first notice that shows hits (TFrontEnd::TopicViewChanged), "rss_mb"
// the process's peak resident memory with every index open.
//
// $BRINDLE_BENCH_HOME: a program folder with many groups (make-corpus.py once per group and a
// groups file naming them); its indexes are built first when missing. $BRINDLE_BENCH_CACHE:
// the index folder (default: the user's cache). $BRINDLE_BENCH_WORD: the rare word (default
// someone1234); $BRINDLE_BENCH_COMMON: the common one (default loizementka);
// $BRINDLE_BENCH_TITLE: the title query (default server).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "quiet_frontend.h"
#include "search/every_group_search.h"
#include "search/index_upkeep.h"
#include "util/files.h"

namespace {

using brindle::bench::TQuietFrontEnd;

// Notes when the rows first show hits.
class TTimingFrontEnd final : public TQuietFrontEnd {
 public:
  void Start(const brindle::TGroupHits* hits) {
    hits_ = hits;
    started_ = std::chrono::steady_clock::now();
    seen_ = false;
  }
  void TopicViewChanged() override {
    if (seen_ || hits_ == nullptr || hits_->Count() == 0)
      return;
    seen_ = true;
    firstHits += std::chrono::steady_clock::now() - started_;
    ++searches;
  }
  std::chrono::steady_clock::duration firstHits{};
  int searches = 0;

 private:
  const brindle::TGroupHits* hits_ = nullptr;
  std::chrono::steady_clock::time_point started_;
  bool seen_ = false;
};

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? value : fallback;
}

// A started knowledge base whose every group has a complete index, kept fresh by the upkeep.
struct TKeptKnowledgeBase {
  TKeptKnowledgeBase() : kb(frontEnd), upkeep(kb) {
    brindle::SetProgramFolder(brindle::WithTrailingSlash(Env("BRINDLE_BENCH_HOME", "")));
    kb.SearchIndexFolder = Env("BRINDLE_BENCH_CACHE", brindle::DefaultIndexFolder().c_str());
    kb.Start(1);
    brindle::TGroupHits hits;
    brindle::SearchEveryGroup(
        kb,
        {"zzzz", brindle::TSearchKind::FullText, brindle::TSearchScope::EveryGroup,
         brindle::TIndexPolicy::BuildMissing},
        hits);
    upkeep.WatchGroupFolder();
    while (upkeep.Working()) {
      upkeep.Tick();
      upkeep.ReadFolderChanges();
    }
  }
  TTimingFrontEnd frontEnd;
  brindle::TKnowledgeBase kb;
  brindle::TIndexUpkeep upkeep;
};

TKeptKnowledgeBase& Kept() {
  static TKeptKnowledgeBase kept;
  return kept;
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Search(benchmark::State& state, const std::string& query, brindle::TSearchKind kind,
            brindle::TIndexPolicy policy) {
  TKeptKnowledgeBase& kept = Kept();
  const brindle::TSearchRequest request{query, kind, brindle::TSearchScope::EveryGroup, policy};
  brindle::TGroupHits hits;
  kept.frontEnd.firstHits = {};
  kept.frontEnd.searches = 0;
  for (auto _ : state) {
    kept.frontEnd.Start(&hits);
    brindle::SearchEveryGroup(kept.kb, request, hits, {}, &kept.upkeep);
  }
  kept.frontEnd.Start(nullptr);
  if (kept.frontEnd.searches > 0) {
    state.counters["first_hits_ms"] =
        std::chrono::duration<double, std::milli>(kept.frontEnd.firstHits).count() /
        kept.frontEnd.searches;
  }
  state.counters["groups"] = kept.kb.Catalogue.GroupCount();
  state.counters["hits"] = hits.Count();
  state.counters["fresh"] = kept.upkeep.IndexesFresh(brindle::TSearchScope::EveryGroup);
  state.counters["rss_mb"] = PeakRssMb();
}

void BM_EveryGroupTitles(benchmark::State& state) {
  Search(state, Env("BRINDLE_BENCH_TITLE", "server"), brindle::TSearchKind::Titles,
         brindle::TIndexPolicy::KeptUp);
}
void BM_EveryGroupRareWord(benchmark::State& state) {
  Search(state, Env("BRINDLE_BENCH_WORD", "someone1234"), brindle::TSearchKind::FullText,
         brindle::TIndexPolicy::KeptUp);
}
void BM_EveryGroupCommonWord(benchmark::State& state) {
  Search(state, Env("BRINDLE_BENCH_COMMON", "loizementka"), brindle::TSearchKind::FullText,
         brindle::TIndexPolicy::KeptUp);
}
void BM_EveryGroupRareWordReadingEveryPost(benchmark::State& state) {
  Search(state, Env("BRINDLE_BENCH_WORD", "someone1234"), brindle::TSearchKind::FullText,
         brindle::TIndexPolicy::ReadEveryPost);
}
BENCHMARK(BM_EveryGroupTitles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EveryGroupRareWord)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EveryGroupCommonWord)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EveryGroupRareWordReadingEveryPost)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
