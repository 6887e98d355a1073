// The full-text search index in the desktop program: "Build search index" and the build that
// the first full-text search of a group without an index starts, both on a worker thread with
// progress in the status line and Stop; the quiet check that compares a group's index with its
// posts on a worker thread when the group opens; and the watch on the current group's folder
// that tells the index which posts other programs changed.
#include <QAction>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>

#include "app/main_window.h"
#include "catalogue/knowledge_base.h"
#include "search/folder_watch.h"
#include "search/index_build.h"
#include "search/search_index.h"
#include "search/search_strip.h"
#include "util/frontend.h"

namespace brindle::app {

namespace {

// The name under which a group's index is remembered for this session.
std::string SourceKey(const TIndexSource& source) {
  return source.Parked ? "library:" + source.LibIndexPath : "folder:" + source.Folder;
}

}  // namespace

bool TForm1::IndexBuildRunning() const {
  return indexBuild_ != nullptr;
}

bool TForm1::IndexCheckRunning() const {
  const TGroupSearchIndex* index = kb_.SearchIndex();
  return indexCheck_ != nullptr && index != nullptr && indexCheck_->Source() == index->Source();
}

void TForm1::mnBuildIndexClick() {
  if (kb_.SearchIndexFolder.empty()) {
    frontEnd_.ShowError("No folder for the search index: neither XDG_CACHE_HOME nor HOME is set.");
    return;
  }
  if (kb_.SearchIndex() == nullptr)
    return;
  noAutoBuild_.erase(SourceKey(kb_.SearchIndex()->Source()));
  StartIndexBuild();
}

void TForm1::StartIndexBuild() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || indexBuild_)
    return;
  index->CheckStarting();
  indexBuild_ = std::make_unique<TBackgroundIndexBuild>(kb_.SearchIndexFolder, index->Source());
  // The program's own post writes there are left to the index's next check meanwhile.
  if (!index->Source().Parked)
    kb_.SearchIndexBusyFolders.insert(index->Source().Folder);
  indexBuildShown_ = -1;
  sbStopSearch->setEnabled(true);
  StartIndexTimer();
}

void TForm1::StartIndexTimer() {
  if (indexBuildTimer_ == nullptr) {
    indexBuildTimer_ = new QTimer(this);
    indexBuildTimer_->setInterval(200);
    connect(indexBuildTimer_, &QTimer::timeout, this, &TForm1::IndexBuildTick);
  }
  if (!indexBuildTimer_->isActive())
    indexBuildTimer_->start();
}

void TForm1::StartIndexCheck() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || index->Source().Parked || !folderWatch_ || !folderWatch_->Valid() ||
      index->Fresh() || noAutoBuild_.count(SourceKey(index->Source())) > 0 ||
      (indexBuild_ && indexBuild_->Source() == index->Source()))
    return;
  if (indexCheck_) {
    // One check at a time: the tick starts this one when the other has ended.
    if (indexCheck_->Source() != index->Source())
      indexCheck_->Stop();
    return;
  }
  if (!index->Ready())
    return;  // nothing to check; a full-text search starts a build
  index->CheckStarting();
  indexCheck_ = std::make_unique<TBackgroundIndexBuild>(kb_.SearchIndexFolder, index->Source());
  kb_.SearchIndexBusyFolders.insert(index->Source().Folder);
  StartIndexTimer();
}

void TForm1::StopIndexBuild() {
  if (indexBuild_)
    indexBuild_->Stop();
}

void TForm1::IndexBuildTick() {
  // A running search owns the status line, and an ending worker's result waits for it.
  if (indexBuild_ && !indexBuild_->Finished()) {
    const int64_t done = indexBuild_->Done();
    if (!SearchBusy() && done != indexBuildShown_ && indexBuild_->Total() > 0) {
      indexBuildShown_ = done;
      frontEnd_.SetStatus("Building search index (" + std::to_string(done) + "/" +
                          std::to_string(indexBuild_->Total()) + ") ...");
    }
  }
  if (SearchBusy())
    return;
  TGroupSearchIndex* index = kb_.SearchIndex();
  const auto ended = [&](const TBackgroundIndexBuild& worker) {
    kb_.SearchIndexBusyFolders.erase(worker.Source().Folder);
    if (index != nullptr && index->Source() == worker.Source())
      index->CheckEnded(worker.Result() == TIndexBuildResult::Ready);
  };
  if (indexCheck_ && indexCheck_->Finished()) {
    const std::unique_ptr<TBackgroundIndexBuild> check = std::move(indexCheck_);
    ended(*check);
    // A check that failed is not tried again this session: searches read every post.
    if (check->Result() == TIndexBuildResult::Failed)
      noAutoBuild_.insert(SourceKey(check->Source()));
    StartIndexCheck();
  }
  if (indexBuild_ && indexBuild_->Finished()) {
    const std::unique_ptr<TBackgroundIndexBuild> build = std::move(indexBuild_);
    ended(*build);
    sbStopSearch->setEnabled(SearchBusy());
    switch (build->Result()) {
      case TIndexBuildResult::Ready:
        frontEnd_.SetStatus("Search index ready: " + std::to_string(build->Indexed()) + " posts.");
        break;
      case TIndexBuildResult::Stopped:
        noAutoBuild_.insert(SourceKey(build->Source()));
        frontEnd_.SetStatus("Search index build stopped.");
        break;
      default:
        noAutoBuild_.insert(SourceKey(build->Source()));
        frontEnd_.ShowError(build->Error());
        break;
    }
    StartIndexCheck();
  }
  if (!indexBuild_ && !indexCheck_)
    indexBuildTimer_->stop();
}

void TForm1::BeforeFullTextSearch() {
  ReadFolderChanges();
  const TGroupSearchIndex* index = kb_.SearchIndex();
  const bool watched = folderWatch_ && folderWatch_->Valid();
  // The search would wait for a worker's write lock, or compare every stamp on this thread:
  // it reads every post instead.
  searchStrip_->SetUseIndex(index != nullptr && !IndexCheckRunning() &&
                            !(indexBuild_ && indexBuild_->Source() == index->Source()) &&
                            (index->Source().Parked || !watched || index->Fresh()));
  // Not fresh after the watch lost track: compared again in the background.
  StartIndexCheck();
}

void TForm1::AfterFullTextSearch() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || indexBuild_ || frontEnd_.Flags.Ending ||
      noAutoBuild_.count(SourceKey(index->Source())) > 0)
    return;
  if (!index->Ready())
    StartIndexBuild();
}

void TForm1::WatchGroupFolder() {
  TGroupSearchIndex* index = kb_.SearchIndex();
  if (index == nullptr || index->Source().Parked) {
    delete folderNotifier_;
    folderNotifier_ = nullptr;
    folderWatch_.reset();
    return;
  }
  if (!folderWatch_ || folderWatch_->Folder() != index->Source().Folder) {
    delete folderNotifier_;
    folderNotifier_ = nullptr;
    folderWatch_ = std::make_unique<TFolderWatch>(index->Source().Folder);
    if (folderWatch_->Valid()) {
      folderNotifier_ = new QSocketNotifier(folderWatch_->Fd(), QSocketNotifier::Read, this);
      connect(folderNotifier_, &QSocketNotifier::activated, this, &TForm1::ReadFolderChanges);
    }
  }
  index->SetWatched(folderWatch_->Valid());
  StartIndexCheck();
}

void TForm1::ReadFolderChanges() {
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

}  // namespace brindle::app
