// Loading the topic list of a large group: the first load of a run (file order, then sorted)
// and later loads (each line taken at its sorted place).
//
// The group folder is $BRINDLE_BENCH_GROUP (a folder holding Index.txt, e.g. one made by
// make-corpus.py); without it a folder of 100,000 entries is made in /tmp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/topic_list.h"
#include "quiet_frontend.h"
#include "util/files.h"

namespace {

using brindle::bench::TQuietFrontEnd;

// The group folder to load, ending in "/".
const std::string& GroupFolder() {
  static const std::string folder = [] {
    if (const char* given = std::getenv("BRINDLE_BENCH_GROUP")) {
      return brindle::WithTrailingSlash(given);
    }
    const std::string made = "/tmp/brindle-topic-bench-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(made);
    std::string index;
    for (int n = 100000; n >= 1; --n) {
      char name[16];
      std::snprintf(name, sizeof name, "C_%06d", n);
      index += std::string(name) + " : How to read post number " +
               std::to_string(n * 7919 % 100003) + " of the group\r\n";
    }
    brindle::WriteFileStr(index, made + "Index.txt");
    return made;
  }();
  return folder;
}

void BM_TopicListFirstLoad(benchmark::State& state) {
  TQuietFrontEnd frontEnd;
  for (auto _ : state) {
    brindle::TTopicList topics(frontEnd);
    topics.LoadFromIndexFile(GroupFolder());
    benchmark::DoNotOptimize(topics.Entries().Count());
  }
}
BENCHMARK(BM_TopicListFirstLoad)->Unit(benchmark::kMillisecond);

void BM_TopicListLaterLoad(benchmark::State& state) {
  TQuietFrontEnd frontEnd;
  brindle::TTopicList topics(frontEnd);
  topics.LoadFromIndexFile(GroupFolder());
  for (auto _ : state) {
    topics.LoadFromIndexFile(GroupFolder());
    benchmark::DoNotOptimize(topics.Entries().Count());
  }
}
BENCHMARK(BM_TopicListLaterLoad)->Unit(benchmark::kMillisecond);

// Sorting the list again after one entry changed its place (a post renamed in the window):
// the list is in order but for that entry.
void BM_TopicListSortAfterAChange(benchmark::State& state) {
  TQuietFrontEnd frontEnd;
  brindle::TTopicList topics(frontEnd);
  topics.LoadFromIndexFile(GroupFolder());
  brindle::TTopicEntries entries;
  for (const std::string_view entry : topics.Entries())
    entries.Add(entry);
  const int at = entries.Count() / 3;
  const std::string original(entries.Get(at));
  for (auto _ : state) {
    state.PauseTiming();
    entries.Put(at, "A" + original);
    state.ResumeTiming();
    entries.Sort();
    state.PauseTiming();
    entries.Put(entries.Count() - 1, original);
    entries.Sort();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TopicListSortAfterAChange)->Unit(benchmark::kMillisecond);

}  // namespace
