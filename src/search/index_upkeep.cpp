#include "search/index_upkeep.h"

#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "search/folder_watch.h"
#include "search/index_build.h"
#include "util/frontend.h"

namespace brindle {
namespace {

// The name under which a group's index is remembered for this session.
std::string SourceKey(const TIndexSource& source) {
  return source.Parked ? "library:" + source.LibIndexPath : "folder:" + source.Folder;
}

}  // namespace

TIndexUpkeep::TIndexUpkeep(TKnowledgeBase& kb) : kb_(kb) {}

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

void TIndexUpkeep::BuildNow() {
  TFrontEnd& frontEnd = kb_.FrontEnd();
  if (kb_.SearchIndexFolder.empty()) {
    frontEnd.ShowError("No folder for the search index: neither XDG_CACHE_HOME nor HOME is set.");
    return;
  }
  if (kb_.SearchIndex() == nullptr)
    return;
  noAutoBuild_.erase(SourceKey(kb_.SearchIndex()->Source()));
  StartBuild();
}

void TIndexUpkeep::StartBuild() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || build_)
    return;
  buildSlot_ = kb_.Operations().StartBackground(TOperationKind::IndexBuild, [this] {
    if (build_)
      build_->Stop();
  });
  if (!buildSlot_)
    return;
  index->CheckStarting();
  build_ = std::make_unique<TBackgroundIndexBuild>(kb_.SearchIndexFolder, index->Source());
  searchesBeforeBuild_ = kb_.Operations().Ended(TOperationKind::Search);
  // The program's own post writes there are left to the index's next check meanwhile.
  if (!index->Source().Parked)
    kb_.SearchIndexBusyFolders.insert(index->Source().Folder);
  progressShown_ = -1;
}

void TIndexUpkeep::StartCheck() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || index->Source().Parked || !folderWatch_ || !folderWatch_->Valid() ||
      index->Fresh() || noAutoBuild_.contains(SourceKey(index->Source())) ||
      (build_ && build_->Source() == index->Source()))
    return;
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

void TIndexUpkeep::WorkerEnded(const TBackgroundIndexBuild& worker) {
  kb_.SearchIndexBusyFolders.erase(worker.Source().Folder);
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index != nullptr && index->Source() == worker.Source())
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
    StartCheck();
  }
}

bool TIndexUpkeep::BeforeFullTextSearch() {
  ReadFolderChanges();
  const TGroupSearchIndex* index = kb_.SearchIndex();
  const bool watched = folderWatch_ && folderWatch_->Valid();
  // The search would wait for a worker's write lock, or compare every stamp on this thread:
  // it reads every post instead.
  const bool useIndex = index != nullptr && !CheckRunning() &&
                        !(build_ && build_->Source() == index->Source()) &&
                        (index->Source().Parked || !watched || index->Fresh());
  // Not fresh after the watch lost track: compared again in the background.
  StartCheck();
  return useIndex;
}

void TIndexUpkeep::AfterFullTextSearch() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || build_ || kb_.FrontEnd().EndRequested() ||
      noAutoBuild_.contains(SourceKey(index->Source())))
    return;
  if (!index->Ready()) {
    StartBuild();
    // The search that asked for the build keeps its result as the last word.
    --searchesBeforeBuild_;
  }
}

bool TIndexUpkeep::SearchResultShown() const {
  return kb_.Operations().Ended(TOperationKind::Search) != searchesBeforeBuild_;
}

void TIndexUpkeep::WatchGroupFolder() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || index->Source().Parked) {
    folderWatch_.reset();
    return;
  }
  if (!folderWatch_ || folderWatch_->Folder() != index->Source().Folder)
    folderWatch_ = std::make_unique<TFolderWatch>(index->Source().Folder);
  index->SetWatched(folderWatch_->Valid());
  StartCheck();
}

int TIndexUpkeep::WatchFd() const {
  return folderWatch_ && folderWatch_->Valid() ? folderWatch_->Fd() : -1;
}

void TIndexUpkeep::ReadFolderChanges() {
  if (!folderWatch_)
    return;
  const TFolderChanges changes = folderWatch_->ReadChanges();
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || index->Source().Parked ||
      index->Source().Folder != folderWatch_->Folder())
    return;
  if (changes.everything) {
    index->FolderChanged();
    return;
  }
  for (const std::string& post : changes.posts)
    index->PostChanged(post);
}

}  // namespace brindle
