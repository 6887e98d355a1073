// Adding one post to a group of 100,000 posts: as the list was written before there was a
// lock between writers (the entry added to the list in memory, the whole list written), and
// through SavePost, which takes the knowledge base's write lock and catches the list up with
// Index.txt first: at the cost of one stat when no other program wrote it, of one read when
// another one did. And saving an edited post of that group, its text and title at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/knowledge_base.h"
#include "catalogue/post_operations.h"
#include "catalogue/post_store.h"
#include "catalogue/topic_entry.h"
#include "quiet_frontend.h"
#include "util/files.h"

namespace {

using brindle::bench::TQuietFrontEnd;

constexpr int kPosts = 100000;

// A knowledge base folder with one group of kPosts entries, started; removed at the end.
class TBigGroup {
 public:
  TBigGroup() : home_("/tmp/brindle-add-post-bench-" + std::to_string(getpid()) + "/") {
    std::filesystem::create_directories(home_ + "Posts");
    brindle::WriteFileStr("[Notes]\r\nFolder=Posts\r\n", home_ + "Brindle.ini");
    std::string index;
    for (int n = kPosts; n >= 1; --n) {
      char name[16];
      std::snprintf(name, sizeof name, "C_%06d", n);
      index += std::string(name) + " : How to read post number " +
               std::to_string(n * 7919 % 100003) + " of the group\r\n";
    }
    brindle::WriteFileStr(index, IndexFile());
    brindle::SetProgramFolder(home_);
    kb_ = std::make_unique<brindle::TKnowledgeBase>(frontEnd_);
    kb_->Start();
  }
  ~TBigGroup() {
    kb_.reset();
    std::filesystem::remove_all(home_);
  }

  brindle::TKnowledgeBase& Kb() { return *kb_; }
  std::string IndexFile() const { return home_ + "Posts/Index.txt"; }

 private:
  std::string home_;
  TQuietFrontEnd frontEnd_;
  std::unique_ptr<brindle::TKnowledgeBase> kb_;
};

brindle::TPostChanges NewPost() {
  brindle::TPostChanges changes;
  changes.Title = "A new post";
  changes.Body = "Its text\r\n";
  changes.TitleChanged = changes.BodyChanged = true;
  return changes;
}

// The write of before: no lock, no catching up.
void BM_AddPostFromTheCopyInMemory(benchmark::State& state) {
  TBigGroup group;
  brindle::TTopicList& topics = group.Kb().TopicList;
  // The list in memory, sorted as the topic list keeps it (greatest name first).
  brindle::TStrList entries;
  entries.SetText(topics.Entries().GetText());
  entries.SetAscending(false);
  entries.SetSorted(true);
  for (auto _ : state) {
    const std::string name = topics.NextPostName();
    brindle::WriteFileStr("Its text\r\n",
                          brindle::TPostStore::PostPath(group.Kb().Catalogue.GroupFolder(), name));
    entries.Add(brindle::MakeTopicEntry(name, "A new post"));
    entries.SaveToFile(group.IndexFile());
    topics.RefreshTopicView(true);
  }
}
BENCHMARK(BM_AddPostFromTheCopyInMemory)->Unit(benchmark::kMillisecond);

void BM_AddPostUnderTheLock(benchmark::State& state) {
  TBigGroup group;
  for (auto _ : state) {
    brindle::TOpenPost post;
    benchmark::DoNotOptimize(brindle::SavePost(group.Kb(), post, NewPost()).Saved);
  }
}
BENCHMARK(BM_AddPostUnderTheLock)->Unit(benchmark::kMillisecond);

// The post window's Save of a post whose text and title both changed: the two change together
// as one step.
void BM_SaveEditedPost(benchmark::State& state) {
  TBigGroup group;
  brindle::TOpenPost post;
  brindle::SavePost(group.Kb(), post, NewPost());
  brindle::TPostChanges changes = NewPost();
  int edit = 0;
  for (auto _ : state) {
    changes.Title = "Edited " + std::to_string(++edit);
    changes.Body = "Its text, edited " + std::to_string(edit) + "\r\n";
    benchmark::DoNotOptimize(brindle::SavePost(group.Kb(), post, changes).Saved);
  }
}
BENCHMARK(BM_SaveEditedPost)->Unit(benchmark::kMillisecond);

// Another program wrote Index.txt before every add: the list is read again.
void BM_AddPostAfterAnotherWriter(benchmark::State& state) {
  TBigGroup group;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string index = brindle::ReadFileStr(group.IndexFile());
    brindle::WriteFileStr(index, group.IndexFile());
    state.ResumeTiming();
    brindle::TOpenPost post;
    benchmark::DoNotOptimize(brindle::SavePost(group.Kb(), post, NewPost()).Saved);
  }
}
BENCHMARK(BM_AddPostAfterAnotherWriter)->Unit(benchmark::kMillisecond);

}  // namespace
