// Keeping the groups' full-text search indexes useful in a program that stays responsive:
// "Build search index" (every group's) and the build that the first full-text search of a group
// without an index starts, both on a worker thread (TBackgroundIndexBuild) with progress in the
// status line and Stop; the quiet check that compares a group's complete index with its posts
// (the current group's first, when it opens, then the other groups' one after another); and the
// watch on every group's folder (one inotify descriptor; a folder that cannot be watched is
// compared by its stamps when searched) that tells each index which posts other programs
// changed. The current group's index is the knowledge base's (TKnowledgeBase::SearchIndex); the
// other groups' complete indexes are kept here.
//
// Both workers are background operations of the knowledge base's runner (one build and one
// check at a time). The owner calls Tick() every 200 ms while Working(), and ReadFolderChanges()
// when WatchFd() becomes readable.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "catalogue/operation_runner.h"
#include "search/search_request.h"

namespace brindle {

class TBackgroundIndexBuild;
class TFolderWatches;
class TGroupSearchIndex;
class TKnowledgeBase;
struct TIndexSource;

class TIndexUpkeep {
 public:
  explicit TIndexUpkeep(TKnowledgeBase& kb);
  ~TIndexUpkeep();
  TIndexUpkeep(const TIndexUpkeep&) = delete;
  TIndexUpkeep& operator=(const TIndexUpkeep&) = delete;

  // "Build search index": builds the current group's index, then every other group's that is
  // not complete, also one whose build was stopped or failed this session. An error when no
  // index folder exists.
  void BuildNow();

  // The workers end and are waited for: a build after its current batch (the next build
  // continues from there), a check at once.
  void EndWorkers();

  // A build of an index runs.
  bool BuildRunning() const;
  // The current group's index is being compared with its posts; full-text searches read every
  // post meanwhile.
  bool CheckRunning() const;
  // A worker runs: Tick() is due every 200 ms.
  bool Working() const;

  // The group changed (or the groups did): the current group's folder is watched and its index
  // checked when it may be stale; the other groups' complete indexes are kept, their folders
  // watched, and checked one after another in the background.
  void WatchGroupFolder();
  // The descriptor that becomes readable when a watched folder changed; -1 when none.
  int WatchFd() const;
  // Hands the changes the folder watch has seen to the indexes.
  void ReadFolderChanges();

  // Before a full-text search: the changes the watch has seen are handed to the index. True
  // when the search may ask the index: no worker writes it and a check has found it fresh (or
  // it needs none).
  bool BeforeFullTextSearch();
  // After a full-text search of `scope`: a searched group without a complete index starts
  // building one (every group's, one after another, for a search of every group).
  void AfterFullTextSearch(TSearchScope scope = TSearchScope::ThisGroup);
  // The index a full-text search may ask for `source`, a group other than the current one:
  // its kept complete index when no worker writes it and its watched folder made it Fresh()
  // (or its folder cannot be watched, or it is parked); nullptr: read every post.
  TGroupSearchIndex* IndexForSearch(const TIndexSource& source);
  // Whether every group a full-text search of `scope` reads has a complete index that a
  // search may trust without comparing stamps: a watched folder's index is Fresh(), a parked
  // group's is complete, and no worker writes or checks it.
  bool IndexesFresh(TSearchScope scope) const;

  // The build's progress in the status line (unless an operation of the calling thread owns
  // it); a finished worker's result once no such operation runs.
  void Tick();

 private:
  // Whether a search's result is in the status line since build_ started, or a search asked
  // for the builds that run: the builds' progress and results do not replace it.
  bool SearchResultShown() const;
  // Starts building the index of `source` (nothing when a build runs).
  void StartBuild(const TIndexSource& source);
  // While "Build search index" or a search of every group asks for it: the next group without
  // a complete index starts building.
  void StartNextBuild();
  // The index of `source` this program keeps: the current group's or a kept one; nullptr.
  TGroupSearchIndex* IndexOf(const TIndexSource& source) const;
  // Whether a worker builds or checks the index of `source` now.
  bool Writing(const TIndexSource& source) const;
  // Keeps the other groups' complete indexes, watching their folders.
  void KeepEveryGroup();
  // Starts checking the first kept index that a check would make fresh.
  void StartCheckOfKeptIndex();
  // Starts comparing the current group's complete index with its posts, unless it is known
  // fresh, or a build or check of it runs. A check of another group is stopped; this one
  // starts when that has ended.
  void StartCheck();
  // A finished worker's index learns the result; its folder is free for the program's own
  // writes again.
  void WorkerEnded(const TBackgroundIndexBuild& worker);
  void BuildEnded(const TBackgroundIndexBuild& build);

  TKnowledgeBase& kb_;
  std::unique_ptr<TBackgroundIndexBuild> build_;
  // Searches ended when build_ started.
  int searchesBeforeBuild_ = 0;
  // The builds running now were started by a search's end (AfterFullTextSearch).
  bool searchAskedForBuilds_ = false;
  std::optional<TOperationRunner::TBackgroundSlot> buildSlot_;
  // A build that only compares a complete index with its posts, quietly.
  std::unique_ptr<TBackgroundIndexBuild> check_;
  std::optional<TOperationRunner::TBackgroundSlot> checkSlot_;
  int64_t progressShown_ = -1;
  // Groups whose build was stopped or failed: no further automatic build this session.
  std::set<std::string> noAutoBuild_;
  // The complete indexes of the groups other than the current one, by SourceKey.
  std::map<std::string, std::unique_ptr<TGroupSearchIndex>> kept_;
  std::unique_ptr<TFolderWatches> watches_;
  // Builds go on with the next group without a complete index.
  bool buildEveryGroup_ = false;
};

}  // namespace brindle
