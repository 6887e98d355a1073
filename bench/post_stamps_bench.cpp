// Taking the stamps of every post file of a group folder, against its floor: one directory
// read and one plain fstatat per file, nothing kept.
//
// $BRINDLE_BENCH_GROUP: the group folder (make-corpus.py --out).
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "index/post_stamps.h"
#include "util/files.h"

namespace {

std::string GroupFolder() {
  const char* group = std::getenv("BRINDLE_BENCH_GROUP");
  return brindle::WithTrailingSlash(group != nullptr ? group : "");
}

void BM_ReadFolderStamps(benchmark::State& state) {
  const std::string folder = GroupFolder();
  size_t posts = 0;
  for (auto _ : state) {
    const auto stamps = brindle::ReadFolderStamps(folder);
    posts = stamps ? stamps->size() : 0;
  }
  state.counters["posts"] = static_cast<double>(posts);
}
BENCHMARK(BM_ReadFolderStamps)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_StatFloor(benchmark::State& state) {
  const std::string folder = GroupFolder();
  size_t files = 0;
  for (auto _ : state) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    files = 0;
    while (const struct dirent* entry = ::readdir(dir.get())) {
      struct stat st {};
      files += ::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0;
    }
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_StatFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
