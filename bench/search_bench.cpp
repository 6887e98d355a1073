// The title-only search over a large topic list, and the post fingerprint.
//
// $BRINDLE_BENCH_HOME: a program folder whose first group is searched (e.g. the home folder
// made by make-corpus.py --home); without it a group of 100,000 entries is made in /tmp.
// $BRINDLE_BENCH_WORDS: a word list (one per line) for the fingerprint's dictionary, e.g.
// keywords-50k.gbk.txt; without it the dictionary is empty. $BRINDLE_BENCH_POSTS: a group
// folder (e.g. made by make-corpus.py) whose first 5,000 posts are fingerprinted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "fingerprint/fingerprint.h"
#include "fingerprint/keyword_dictionary.h"
#include "quiet_frontend.h"
#include "search/topic_search.h"
#include "util/files.h"
#include "util/strtools.h"

namespace {

using brindle::bench::TQuietFrontEnd;

const std::string& Home() {
  static const std::string home = [] {
    if (const char* given = std::getenv("BRINDLE_BENCH_HOME")) {
      return brindle::WithTrailingSlash(given);
    }
    const std::string made = "/tmp/brindle-search-bench-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(made + "Posts");
    std::string index;
    for (int n = 100000; n >= 1; --n) {
      char name[16];
      std::snprintf(name, sizeof name, "C_%06d", n);
      index += std::string(name) + " : How to read post number " +
               std::to_string(n * 7919 % 100003) + " of the group\r\n";
    }
    brindle::WriteFileStr(index, made + "Posts/Index.txt");
    brindle::WriteFileStr("[Posts]\r\nFolder=Posts\r\n", made + "Brindle.ini");
    return made;
  }();
  return home;
}

void TitleSearch(benchmark::State& state, const std::string& query) {
  brindle::SetProgramFolder(Home());
  TQuietFrontEnd frontEnd;
  brindle::TKnowledgeBase kb(frontEnd);
  kb.Start(1);
  for (auto _ : state) {
    brindle::SearchTopics(kb, {query});
    benchmark::DoNotOptimize(kb.TopicList.Hits().Count());
  }
  state.counters["entries"] = kb.TopicList.Entries().Count();
  state.counters["hits"] = kb.TopicList.Hits().Count();
}

void BM_TitleSearchCommonWords(benchmark::State& state) {
  TitleSearch(state, "the of");
}
void BM_TitleSearchRareWord(benchmark::State& state) {
  TitleSearch(state, "zqxjv");
}
void BM_TitleSearchPhraseAndExclusion(benchmark::State& state) {
  TitleSearch(state, "\"read post\" -group");
}
BENCHMARK(BM_TitleSearchCommonWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleSearchRareWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleSearchPhraseAndExclusion)->Unit(benchmark::kMillisecond);

// The fingerprint of a post of 100 KB of mixed ASCII and GBK words.
void BM_PostFingerprint(benchmark::State& state) {
  std::string words;
  if (const char* list = std::getenv("BRINDLE_BENCH_WORDS"))
    words = brindle::ReadFileStr(list);
  const brindle::TKeywordDictionary dictionary(brindle::DictionaryTextFromWordList(words));
  std::string post;
  const char* ascii[] = {"form", "create", "window", "handler", "socket", "buffer"};
  const std::string chinese = "\xca\xfd\xbe\xdd\xbf\xe2\xc1\xac\xbd\xd3\xca\xa7\xb0\xdc";
  for (int i = 0; post.size() < 100000; ++i) {
    post += ascii[i % 6];
    post += i % 5 == 0 ? " " + chinese + ", " : " ";
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(brindle::PostFingerprint(dictionary, post));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(post.size()));
}
BENCHMARK(BM_PostFingerprint)->Unit(benchmark::kMicrosecond);

// The fingerprints of 5,000 posts of a group, read beforehand: the keyword counting of a first
// duplicate check without its reading.
void BM_PostFingerprintGroup(benchmark::State& state) {
  const char* folder = std::getenv("BRINDLE_BENCH_POSTS");
  if (folder == nullptr) {
    state.SkipWithError("BRINDLE_BENCH_POSTS names no group folder");
    return;
  }
  std::string words;
  if (const char* list = std::getenv("BRINDLE_BENCH_WORDS"))
    words = brindle::ReadFileStr(list);
  const brindle::TKeywordDictionary dictionary(brindle::DictionaryTextFromWordList(words));
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (file.path().extension() == ".txt" && file.path().filename() != "Index.txt")
      names.push_back(file.path().string());
  }
  std::sort(names.begin(), names.end());
  names.resize(std::min<size_t>(names.size(), 5000));
  std::vector<std::string> posts;
  int64_t bytes = 0;
  for (const std::string& name : names) {
    posts.push_back(brindle::Trim(brindle::ReadFileStr(name)));
    bytes += static_cast<int64_t>(posts.back().size());
  }
  for (auto _ : state) {
    for (const std::string& post : posts)
      benchmark::DoNotOptimize(brindle::PostFingerprint(dictionary, post));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_PostFingerprintGroup)->Unit(benchmark::kMillisecond);

}  // namespace
