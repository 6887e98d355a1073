// Building (or bringing up to date) the current group's full-text search index on the calling
// thread, with progress in the status line; Stop (and the program ending) end it between two
// batches, keeping what was done.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "index/search_index.h"

namespace brindle {

class TKnowledgeBase;

enum class TIndexBuildResult {
  Ready,    // complete and fresh
  Stopped,  // stopped; the next build continues
  NoIndex,  // no index folder configured, or no group current
  Failed,   // the index could not be built (the error was shown, naming the index file and,
            // for an error not of the index, the folder or library whose posts it read)
  Refused,  // another long operation runs (the status line says which)
  Busy,     // another builder writes the index, and this build did not wait for it
};

// Who asks for the build.
enum class TIndexBuildCaller {
  // "Build search index": waits for another builder of the index (another program) to end
  // and builds after it; an error is shown as an error.
  Command,
  // A search that builds its group's missing index first: the index only speeds the search
  // up, so the build neither waits for another builder nor shows an error; the status line
  // says why the search reads every post.
  Search,
};

// Status texts: "Building search index (done/total) ..." while it runs, then
// "Search index ready: N posts." or "Search index build stopped.".
TIndexBuildResult BuildSearchIndex(TKnowledgeBase& kb,
                                   TIndexBuildCaller caller = TIndexBuildCaller::Command);
// The same for `index`, the index of any group.
TIndexBuildResult BuildSearchIndex(TKnowledgeBase& kb, TGroupSearchIndex& index,
                                   TIndexBuildCaller caller);

// A build of one group's index on a worker thread, for a program that must stay responsive:
// the worker has its own connection to the index file, reads the posts itself and reaches
// nothing of the caller's. The caller looks at Progress() and Finished() when it likes; Stop()
// ends the build after the current batch. Destruction stops and waits.
class TBackgroundIndexBuild {
 public:
  TBackgroundIndexBuild(const std::string& indexFolder, const TIndexSource& source);
  ~TBackgroundIndexBuild();
  TBackgroundIndexBuild(const TBackgroundIndexBuild&) = delete;
  TBackgroundIndexBuild& operator=(const TBackgroundIndexBuild&) = delete;

  const TIndexSource& Source() const { return source_; }
  void Stop() { stop_ = true; }
  bool Finished() const { return finished_; }
  // Posts done and to do so far.
  int64_t Done() const { return done_; }
  int64_t Total() const { return total_; }
  // Once Finished(): Ready, Stopped, Busy or Failed; the error text of Busy and Failed; the
  // posts the index holds; when Ready, the generation it left the file with
  // (TGroupSearchIndex::FreshGeneration).
  TIndexBuildResult Result() const { return result_; }
  int64_t Indexed() const { return indexed_; }
  const std::string& Error() const { return error_; }
  const std::string& Generation() const { return generation_; }

 private:
  void Run(const std::string& indexFolder);

  const TIndexSource source_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int64_t> done_{0};
  std::atomic<int64_t> total_{0};
  TIndexBuildResult result_ = TIndexBuildResult::Failed;  // written before finished_
  std::string error_;
  int64_t indexed_ = 0;     // written before finished_
  std::string generation_;  // written before finished_
  std::thread worker_;      // last: started once everything above exists
};

}  // namespace brindle
