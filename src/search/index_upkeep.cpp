/*
 * Runs at most one index build and one index check at a time, each holding a background slot of
 * the operation runner, and decides which indexes a search may use. Tick drives the sequence: it
 * takes down a finished worker, reports the result to its index and starts the next build or
 * check, so one request works through the groups step by step. noAutoBuild_ holds back stopped or
 * failed groups, kept_ owns the indexes of groups other than the current one, and the folder watch
 * supplies changes. WatchGroupFolder has to set up the watches first, because checks pass over
 * unwatched folders.
 */
#include "search/index_upkeep.h"

#include "catalogue/group_posts.h"
#include "catalogue/index_source.h"
#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "search/folder_watch.h"
#include "search/index_build.h"
#include "util/frontend.h"

namespace brindle {
namespace {

// The name under which a group's index is remembered for this session.
std::string SourceKey(const TIndexSource& source) {
  // The prefix keeps a parked group and a folder group apart even if their paths were the same
  // string.
  return source.Parked ? "library:" + source.LibIndexPath : "folder:" + source.Folder;
}

}  // namespace

TIndexUpkeep::TIndexUpkeep(TKnowledgeBase& kb)
    : kb_(kb), watches_(std::make_unique<TFolderWatches>()) {}

TIndexUpkeep::~TIndexUpkeep() {
  EndWorkers();
}

void TIndexUpkeep::EndWorkers() {
  // The workers are waited for before their slots are given back.
  build_.reset();
  buildSlot_.reset();
  check_.reset();
  checkSlot_.reset();
}

bool TIndexUpkeep::BuildRunning() const {
  return build_ != nullptr;
}

bool TIndexUpkeep::CheckRunning() const {
  const TGroupSearchIndex* index = kb_.SearchIndex();
  return check_ != nullptr && index != nullptr && check_->Source() == index->Source();
}

bool TIndexUpkeep::Working() const {
  return build_ != nullptr || check_ != nullptr;
}

// The marks of stopped and failed groups are lifted first, because StartNextBuild skips marked
// groups. The current group is built even when its index is complete, since StartBuild has no
// Ready test; the others follow from Tick. If a build already runs, StartBuild does nothing, but
// buildEveryGroup_ lets the remaining groups follow once that build ends without being stopped.
void TIndexUpkeep::BuildNow() {
  TFrontEnd& frontEnd = kb_.FrontEnd();
  if (kb_.SearchIndexFolder.empty()) {
    frontEnd.ShowError("No folder for the search index: neither XDG_CACHE_HOME nor HOME is set.");
    return;
  }
  if (kb_.SearchIndex() == nullptr)
    return;
  const TGroupCatalogue& catalogue = kb_.Catalogue;
  for (int number = 1; number <= catalogue.GroupCount(); ++number) {
    if (SearchableGroup(catalogue, number))
      noAutoBuild_.erase(SourceKey(IndexSourceOf(catalogue, number)));
  }
  buildEveryGroup_ = true;
  searchAskedForBuilds_ = false;
  StartBuild(kb_.SearchIndex()->Source());
}

// Each call scans from group 1 again and starts at most one build, so groups that were added or
// completed in between are noticed. The flag is cleared only when the scan finds nothing left to
// build; if StartBuild gets no slot, it stays set for the next call.
void TIndexUpkeep::StartNextBuild() {
  if (!buildEveryGroup_ || build_ || kb_.SearchIndexFolder.empty())
    return;
  const TGroupCatalogue& catalogue = kb_.Catalogue;
  for (int number = 1; number <= catalogue.GroupCount(); ++number) {
    if (!SearchableGroup(catalogue, number))
      continue;
    const TIndexSource source = IndexSourceOf(catalogue, number);
    if (noAutoBuild_.contains(SourceKey(source)) || kept_.contains(SourceKey(source)))
      continue;
    TGroupSearchIndex* known = IndexOf(source);
    // A group with no index object in memory is probed through a temporary one, which looks for a
    // complete index in the index folder.
    if (known != nullptr ? known->Ready()
                         : TGroupSearchIndex(kb_.SearchIndexFolder, source).Ready())
      continue;
    StartBuild(source);
    return;
  }
  buildEveryGroup_ = false;  // every group has its index
}

TGroupSearchIndex* TIndexUpkeep::IndexOf(const TIndexSource& source) const {
  TGroupSearchIndex* current = kb_.SearchIndex();
  if (current != nullptr && current->Source() == source)
    return current;
  const auto at = kept_.find(SourceKey(source));
  return at == kept_.end() ? nullptr : at->second.get();
}

bool TIndexUpkeep::Writing(const TIndexSource& source) const {
  return (build_ && build_->Source() == source) || (check_ && check_->Source() == source);
}

void TIndexUpkeep::StartBuild(const TIndexSource& source) {
  if (build_)
    return;
  TGroupSearchIndex* index = IndexOf(source);
  // The callback tests build_ because the slot is taken before the worker exists. Without a slot
  // the method returns before it has touched the index or the busy folders.
  buildSlot_ = kb_.Operations().StartBackground(TOperationKind::IndexBuild, [this] {
    if (build_)
      build_->Stop();
  });
  if (!buildSlot_)
    return;
  if (index != nullptr)
    index->CheckStarting();
  build_ = std::make_unique<TBackgroundIndexBuild>(kb_.SearchIndexFolder, source);
  // The baseline for SearchResultShown: with 4 searches ended now, a later count of 5 means that a
  // search has put its result in the status line since.
  searchesBeforeBuild_ = kb_.Operations().Ended(TOperationKind::Search);
  // The program's own post writes there are left to the index's next check meanwhile.
  if (!source.Parked)
    kb_.SearchIndexBusyFolders.insert(source.Folder);
  // No progress count equals -1, so even a first count of 0 is shown by Tick.
  progressShown_ = -1;
}

void TIndexUpkeep::StartCheck() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  // When the current index is missing, parked, unwatched, already fresh, marked or being built, it
  // gets no check, and the turn passes to the kept indexes.
  if (index == nullptr || index->Source().Parked || !watches_->Watching(index->Source().Folder) ||
      index->Fresh() || noAutoBuild_.contains(SourceKey(index->Source())) ||
      (build_ && build_->Source() == index->Source())) {
    StartCheckOfKeptIndex();
    return;
  }
  if (check_) {
    // One check at a time: Tick starts this one when the other has ended.
    if (check_->Source() != index->Source())
      check_->Stop();
    return;
  }
  if (!index->Ready())
    return;  // nothing to check; a full-text search starts a build
  checkSlot_ = kb_.Operations().StartBackground(TOperationKind::IndexCheck, {});
  if (!checkSlot_)
    return;
  index->CheckStarting();
  check_ = std::make_unique<TBackgroundIndexBuild>(kb_.SearchIndexFolder, index->Source());
  kb_.SearchIndexBusyFolders.insert(index->Source().Folder);
}

// Starts one check and returns; when it ends, Tick calls StartCheck, which comes back here for the
// next stale index. Indexes that have become fresh or were marked after a failure are skipped, so
// the chain ends when none is left.
void TIndexUpkeep::StartCheckOfKeptIndex() {
  if (check_)
    return;
  for (const auto& [key, kept] : kept_) {
    const TIndexSource& source = kept->Source();
    if (source.Parked || kept->Fresh() || !watches_->Watching(source.Folder) ||
        noAutoBuild_.contains(key) || Writing(source))
      continue;
    checkSlot_ = kb_.Operations().StartBackground(TOperationKind::IndexCheck, {});
    if (!checkSlot_)
      return;
    kept->CheckStarting();
    check_ = std::make_unique<TBackgroundIndexBuild>(kb_.SearchIndexFolder, source);
    kb_.SearchIndexBusyFolders.insert(source.Folder);
    return;
  }
}

// Must run after the worker has left build_ or check_ but while the object still lives, as its
// source, result and generation are read here. The index may have been dropped from kept_
// meanwhile; then IndexOf gives null and only the folder is released. Stopped, busy and failed
// workers all report false.
void TIndexUpkeep::WorkerEnded(const TBackgroundIndexBuild& worker) {
  kb_.SearchIndexBusyFolders.erase(worker.Source().Folder);
  if (TGroupSearchIndex* index = IndexOf(worker.Source()))
    index->CheckEnded(worker.Result() == TIndexBuildResult::Ready, worker.Generation());
}

void TIndexUpkeep::BuildEnded(const TBackgroundIndexBuild& build) {
  TFrontEnd& frontEnd = kb_.FrontEnd();
  switch (build.Result()) {
    case TIndexBuildResult::Ready:
      if (!SearchResultShown())
        frontEnd.SetStatus(
            frontEnd.TrFormat("Search index ready: %d posts.", {std::to_string(build.Indexed())}));
      break;
    case TIndexBuildResult::Stopped:
      // The mark keeps StartNextBuild, StartCheck and the end of a later search from taking up
      // this group again by themselves; BuildNow removes it.
      noAutoBuild_.insert(SourceKey(build.Source()));
      frontEnd.SetStatus(frontEnd.Tr("Search index build stopped."));
      break;
    case TIndexBuildResult::Busy:
      // Another program builds it: a later search finds it built, or starts again.
      frontEnd.SetStatus(build.Error());
      break;
    default:
      noAutoBuild_.insert(SourceKey(build.Source()));
      frontEnd.ShowError(build.Error());
      break;
  }
}

void TIndexUpkeep::Tick() {
  // A running operation owns the status line, and an ending worker's result waits for it; a
  // search's result, once shown, is not replaced by the build's progress.
  const bool operationRuns = kb_.Operations().Busy();
  if (build_ && !build_->Finished()) {
    const int64_t done = build_->Done();
    // The status line is written only when the count has moved, and not before the total is known,
    // which avoids a text such as "0/0".
    if (!operationRuns && !SearchResultShown() && done != progressShown_ && build_->Total() > 0) {
      progressShown_ = done;
      TFrontEnd& frontEnd = kb_.FrontEnd();
      frontEnd.SetStatus(
          frontEnd.TrFormat("Building search index (%d/%d) ...",
                            {std::to_string(done), std::to_string(build_->Total())}));
    }
  }
  if (operationRuns)
    return;
  if (check_ && check_->Finished()) {
    // Moving the worker out empties check_, without which StartCheck below would refuse to start
    // another. The local pointer keeps the object alive for WorkerEnded and the result test.
    const std::unique_ptr<TBackgroundIndexBuild> check = std::move(check_);
    checkSlot_.reset();
    WorkerEnded(*check);
    // A check that failed is not tried again this session: searches read every post.
    if (check->Result() == TIndexBuildResult::Failed)
      noAutoBuild_.insert(SourceKey(check->Source()));
    StartCheck();
  }
  if (build_ && build_->Finished()) {
    const std::unique_ptr<TBackgroundIndexBuild> build = std::move(build_);
    buildSlot_.reset();
    WorkerEnded(*build);
    BuildEnded(*build);
    // A newly built index of another group enters kept_ before StartNextBuild looks for work, so
    // that group is passed over, and its folder is watched before StartCheck considers it.
    if (build->Result() == TIndexBuildResult::Ready)
      KeepEveryGroup();
    if (build->Result() == TIndexBuildResult::Stopped)
      buildEveryGroup_ = false;  // Stop ends the builds of the other groups too
    StartNextBuild();
    if (!build_)
      searchAskedForBuilds_ = false;
    StartCheck();
  }
}

// Pending changes are handed over first, so that Fresh() below reflects them. A watched index that
// is not fresh gives false and a background check is started; an unwatched or parked one is
// allowed without the freshness test. No current index gives false.
bool TIndexUpkeep::BeforeFullTextSearch() {
  ReadFolderChanges();
  const TGroupSearchIndex* index = kb_.SearchIndex();
  const bool watched = index != nullptr && watches_->Watching(index->Source().Folder);
  // The search would wait for a worker's write lock, or compare every stamp on this thread:
  // it reads every post instead.
  const bool useIndex = index != nullptr && !CheckRunning() &&
                        !(build_ && build_->Source() == index->Source()) &&
                        (index->Source().Parked || !watched || index->Fresh());
  // Not fresh after the watch lost track: compared again in the background.
  StartCheck();
  return useIndex;
}

void TIndexUpkeep::AfterFullTextSearch(TSearchScope scope) {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || build_ || kb_.FrontEnd().EndRequested())
    return;
  if (scope == TSearchScope::EveryGroup) {
    // The flag outlives this call: as each build ends, Tick uses it to go on to the next group. A
    // search of one group leaves it alone.
    buildEveryGroup_ = true;
    StartNextBuild();
  } else if (!noAutoBuild_.contains(SourceKey(index->Source())) && !index->Ready()) {
    StartBuild(index->Source());
  }
  // The search that asked for the builds keeps its result as the last word.
  searchAskedForBuilds_ = build_ != nullptr;
}

// The second test compares for difference from the count taken in StartBuild, so any search that
// ended during the build keeps its result on the status line.
bool TIndexUpkeep::SearchResultShown() const {
  return searchAskedForBuilds_ ||
         kb_.Operations().Ended(TOperationKind::Search) != searchesBeforeBuild_;
}

TGroupSearchIndex* TIndexUpkeep::IndexForSearch(const TIndexSource& source) {
  const auto at = kept_.find(SourceKey(source));
  if (at == kept_.end() || Writing(source))
    return nullptr;
  TGroupSearchIndex& index = *at->second;
  if (source.Parked || !watches_->Watching(source.Folder) || index.Fresh())
    return &index;
  return nullptr;  // compared in the background first
}

// Builds a new map and moves surviving index objects into it, so they keep their state and their
// addresses. Those left in the old map are destroyed when it is replaced: groups that became
// current, left the catalogue or no longer have a complete index. KeepOnly comes last, when the
// list of folders still needed is complete.
void TIndexUpkeep::KeepEveryGroup() {
  const TGroupSearchIndex* current = kb_.SearchIndex();
  std::set<std::string> folders;
  // The current group is not in the new map, so its folder is listed here; otherwise KeepOnly
  // would not be told to keep its watch.
  if (current != nullptr && !current->Source().Parked)
    folders.insert(current->Source().Folder);
  std::map<std::string, std::unique_ptr<TGroupSearchIndex>> kept;
  const TGroupCatalogue& catalogue = kb_.Catalogue;
  for (int number = 1; number <= catalogue.GroupCount(); ++number) {
    if (!SearchableGroup(catalogue, number))
      continue;
    TIndexSource source = IndexSourceOf(catalogue, number);
    if (current != nullptr && current->Source() == source)
      continue;
    const std::string key = SourceKey(source);
    // Two group numbers can share one source. Without this test the second would find the entry in
    // kept_ whose pointer was already moved out, and index->Ready() would go through null.
    if (kept.contains(key))
      continue;
    std::unique_ptr<TGroupSearchIndex> index;
    if (const auto at = kept_.find(key); at != kept_.end())
      index = std::move(at->second);
    else
      index = std::make_unique<TGroupSearchIndex>(kb_.SearchIndexFolder, std::move(source));
    // Only a complete index is worth keeping up; a group without one reads every post.
    if (!index->Ready())
      continue;
    if (!index->Source().Parked) {
      index->SetWatched(watches_->Add(index->Source().Folder));
      folders.insert(index->Source().Folder);
    }
    kept.emplace(key, std::move(index));
  }
  kept_ = std::move(kept);
  watches_->KeepOnly(folders);
}

bool TIndexUpkeep::IndexesFresh(TSearchScope scope) const {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || CheckRunning() || (build_ && build_->Source() == index->Source()))
    return false;
  if (!(index->Source().Parked ? index->Ready() : index->Fresh()))
    return false;
  if (scope == TSearchScope::ThisGroup)
    return true;
  // Every other group's kept index, known fresh by its watched folder (an unwatched one would
  // be compared with its posts on this thread).
  const TGroupCatalogue& catalogue = kb_.Catalogue;
  for (int number = 1; number <= catalogue.GroupCount(); ++number) {
    if (!SearchableGroup(catalogue, number))
      continue;
    const TIndexSource source = IndexSourceOf(catalogue, number);
    if (source == index->Source())
      continue;
    const auto kept = kept_.find(SourceKey(source));
    // No Ready test is needed for a parked group here, because KeepEveryGroup admits only complete
    // indexes to kept_.
    if (kept == kept_.end() || Writing(source) || !(source.Parked || kept->second->Fresh()))
      return false;
  }
  return true;
}

void TIndexUpkeep::WatchGroupFolder() {
  if (kb_.SearchIndexFolder.empty())
    return;
  KeepEveryGroup();
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || index->Source().Parked) {
    StartCheck();
    return;
  }
  // The watch is added before StartCheck, which would otherwise pass over this folder as
  // unwatched.
  index->SetWatched(watches_->Add(index->Source().Folder));
  StartCheck();
}

int TIndexUpkeep::WatchFd() const {
  return watches_->Fd();
}

// Changes are matched to an index by folder alone, and those of a folder without an index here are
// dropped. When the watch reports everything as changed, the whole folder is marked instead of
// single posts.
void TIndexUpkeep::ReadFolderChanges() {
  for (const auto& [folder, changes] : watches_->ReadChanges()) {
    TIndexSource source;
    source.Folder = folder;
    TGroupSearchIndex* index = IndexOf(source);
    if (index == nullptr)
      continue;
    if (changes.everything) {
      index->FolderChanged();
      continue;
    }
    for (const std::string& post : changes.posts)
      index->PostChanged(post);
  }
}

}  // namespace brindle
