// Parking: encoding one record, and parking a whole group.
//
// BM_ParkGroup parks group 1 of the knowledge base in $BRINDLE_BENCH_PARK_HOME, a folder made
// by make-corpus.py --home (bench/compare.sh makes one of 20,000 posts). Each iteration puts
// the groups file back and removes the library first, outside the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "catalogue/knowledge_base.h"
#include "catalogue/parking.h"
#include "library/biglib.h"
#include "quiet_frontend.h"
#include "util/files.h"

namespace {

using brindle::bench::TQuietFrontEnd;

using namespace brindle;

// A post of about the corpus's average size: words and code lines in a varying order, with
// some GBK bytes.
std::string SamplePost() {
  static const char* const kWords[] = {"procedure",   "TForm1.Button1Click",
                                       "begin",       "end;",
                                       "ShowMessage", "if",
                                       "then",        "Result",
                                       ":=",          "nil",
                                       "\xb5\xc4",    "\xca\xc7",
                                       "string",      "Integer",
                                       "for",         "to",
                                       "do",          "with",
                                       "Sender",      "TObject"};
  std::string post;
  unsigned state = 2024;
  while (post.size() < 2600) {
    state = state * 1103515245 + 12345;
    post += kWords[(state >> 16) % std::size(kWords)];
    post += (state >> 8) % 9 == 0 ? "\r\n" : " ";
  }
  return post;
}

void BM_TransformRecord(benchmark::State& state) {
  const TBigLib library;
  const std::string post = SamplePost();
  for (auto _ : state)
    benchmark::DoNotOptimize(library.TransformRecord(post, true));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(post.size()));
}
BENCHMARK(BM_TransformRecord);

void BM_ParkGroup(benchmark::State& state) {
  const char* home = std::getenv("BRINDLE_BENCH_PARK_HOME");
  if (home == nullptr) {
    state.SkipWithError("set BRINDLE_BENCH_PARK_HOME to a folder made by make-corpus.py --home");
    return;
  }
  SetProgramFolder(home);
  const std::string groupsFile = ProgramIniName();
  const std::string groups = ReadFileStr(groupsFile);
  for (auto _ : state) {
    state.PauseTiming();
    WriteFileStr(groups, groupsFile);
    std::filesystem::remove_all(ProgramPath("PackedLibs"));
    TQuietFrontEnd frontEnd(/*answerYes=*/true);
    TKnowledgeBase kb(frontEnd);
    kb.Start(1);
    state.ResumeTiming();
    if (ParkCurrentGroup(kb) != TParkResult::Parked) {
      state.SkipWithError(("parking failed: " + frontEnd.lastError).c_str());
      break;
    }
  }
  WriteFileStr(groups, groupsFile);
  std::filesystem::remove_all(ProgramPath("PackedLibs"));
}
BENCHMARK(BM_ParkGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
