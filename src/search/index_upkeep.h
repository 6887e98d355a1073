// Keeping the current group's full-text search index useful in a program that stays
// responsive: "Build search index" and the build that the first full-text search of a group
// without an index starts, both on a worker thread (TBackgroundIndexBuild) with progress in the
// status line and Stop; the quiet check that compares a group's complete index with its posts
// when the group opens; and the watch on the current group's folder that tells the index which
// posts other programs changed.
//
// Both workers are background operations of the knowledge base's runner (one build and one
// check at a time). The owner calls Tick() every 200 ms while Working(), and ReadFolderChanges()
// when WatchFd() becomes readable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "catalogue/operation_runner.h"

namespace brindle {

class TBackgroundIndexBuild;
class TFolderWatch;
class TKnowledgeBase;

class TIndexUpkeep {
 public:
  explicit TIndexUpkeep(TKnowledgeBase& kb);
  ~TIndexUpkeep();
  TIndexUpkeep(const TIndexUpkeep&) = delete;
  TIndexUpkeep& operator=(const TIndexUpkeep&) = delete;

  // "Build search index": builds the current group's index, also one whose build was stopped
  // or failed this session. An error when no index folder exists.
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

  // The group changed: the folder watch follows the current group (a folder group with an
  // index, and no other), and its index is checked when it may be stale.
  void WatchGroupFolder();
  // The descriptor that becomes readable when the watched folder changed; -1 when none.
  int WatchFd() const;
  // Hands the changes the folder watch has seen to the index.
  void ReadFolderChanges();

  // Before a full-text search: the changes the watch has seen are handed to the index. True
  // when the search may ask the index: no worker writes it and a check has found it fresh (or
  // it needs none).
  bool BeforeFullTextSearch();
  // After a full-text search: a group without a complete index starts building one.
  void AfterFullTextSearch();

  // The build's progress in the status line (unless an operation of the calling thread owns
  // it); a finished worker's result once no such operation runs.
  void Tick();

 private:
  // Whether a search's result is in the status line since build_ started: the build's
  // progress and result do not replace it.
  bool SearchResultShown() const;
  // Starts building the current group's index (nothing when a build runs).
  void StartBuild();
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
  // Searches ended when build_ started, less the one that started it.
  int searchesBeforeBuild_ = 0;
  std::optional<TOperationRunner::TBackgroundSlot> buildSlot_;
  // A build that only compares a complete index with its posts, quietly.
  std::unique_ptr<TBackgroundIndexBuild> check_;
  std::optional<TOperationRunner::TBackgroundSlot> checkSlot_;
  int64_t progressShown_ = -1;
  // Groups whose build was stopped or failed: no further automatic build this session.
  std::set<std::string> noAutoBuild_;
  std::unique_ptr<TFolderWatch> folderWatch_;
};

}  // namespace brindle
