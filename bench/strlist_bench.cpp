// String list at the sizes the program meets: a 100,000-entry topic list, a 50,000-word
// dictionary.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "util/strlist.h"
#include "util/strtools.h"

namespace {

using brindle::TStrBasic;
using brindle::TStrList;

// "C_" + six digits + " : " + a title, for post numbers 1..count in a scattered order.
std::string TopicEntry(int i, int count) {
  // 7919 is prime, so the numbers 1..count each come up once unless count is a multiple of 7919.
  // With count 100000, i = 1 gives 7920 and i = 13 gives 2948. The product is taken in long long
  // because it leaves the int range from i = 271182 on.
  const int number = static_cast<int>((static_cast<long long>(i) * 7919) % count) + 1;
  return "C_" + brindle::ZeroPad(std::to_string(number), 6) + " : How to do thing " +
         std::to_string(i % 977) + " with Delphi";
}

// The process id in the name keeps two runs at the same time off each other's files.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("brindle-bench-") + std::to_string(::getpid()) + "-" + name))
      .string();
}

void BM_SortTopicList(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Sort works in place, so each iteration needs a new list in scattered order; building it
    // stays outside the timing.
    state.PauseTiming();
    TStrBasic topics;
    for (int i = 0; i < count; ++i)
      topics.Add(TopicEntry(i, count));
    topics.Ascending = false;
    state.ResumeTiming();
    topics.Sort();
    benchmark::DoNotOptimize(topics.Count());
  }
}
BENCHMARK(BM_SortTopicList)->Arg(100000)->Unit(benchmark::kMillisecond);

// The second load of a run: the list is already sorted descending and each line is added at
// its place.
void BM_LoadSortedTopicIndex(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string path = TempPath("Index.txt");
  {
    TStrBasic topics;
    for (int i = 0; i < count; ++i)
      topics.Add(TopicEntry(i, count));
    topics.Ascending = false;
    topics.Sort();
    topics.SaveToFile(path);
  }
  for (auto _ : state) {
    TStrBasic topics;
    // The order has to be set before the load, as it decides where each line goes while it is
    // added.
    topics.Sorted = true;
    topics.Ascending = false;
    topics.LoadFromFile(path);
    benchmark::DoNotOptimize(topics.Count());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadSortedTopicIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveTopicIndex(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string path = TempPath("Save.txt");
  TStrBasic topics;
  for (int i = 0; i < count; ++i)
    topics.Add(TopicEntry(i, count));
  for (auto _ : state)
    topics.SaveToFile(path);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveTopicIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindInDictionary(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TStrList dictionary;
  for (int i = 0; i < count; ++i)
    dictionary.Add("Keyword" + std::to_string(i * 13) + "*7");
  dictionary.KeyCompare = true;
  dictionary.Sort();
  int probe = 0;
  for (auto _ : state) {
    // The probes differ from the stored entries: a small k and no "*7" at the end.
    benchmark::DoNotOptimize(dictionary.Contains("keyword" + std::to_string(probe * 13)));
    // The step of 7 walks through 0..2*count-1. With 50000 words, probes from 50000 up, such as
    // keyword650000, have no entry, so half the lookups of a full round are misses.
    probe = (probe + 7) % (2 * count);
  }
}
BENCHMARK(BM_FindInDictionary)->Arg(50000);

}  // namespace
