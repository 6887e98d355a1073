// The full-text search index in the desktop program: "Build search index" and the build that
// the first full-text search of a group without an index starts, both on a worker thread with
// progress in the status line and Stop; and the watch on the current group's folder that tells
// the index which posts other programs changed.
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
  indexBuild_ = std::make_unique<TBackgroundIndexBuild>(kb_.SearchIndexFolder, index->Source());
  // The program's own post writes there are left to the index's next check meanwhile.
  if (!index->Source().Parked)
    kb_.SearchIndexBusyFolders.insert(index->Source().Folder);
  indexBuildShown_ = -1;
  sbStopSearch->setEnabled(true);
  if (indexBuildTimer_ == nullptr) {
    indexBuildTimer_ = new QTimer(this);
    indexBuildTimer_->setInterval(200);
    connect(indexBuildTimer_, &QTimer::timeout, this, &TForm1::IndexBuildTick);
  }
  indexBuildTimer_->start();
}

void TForm1::StopIndexBuild() {
  if (indexBuild_)
    indexBuild_->Stop();
}

void TForm1::IndexBuildTick() {
  if (!indexBuild_)
    return;
  if (!indexBuild_->Finished()) {
    // A running search owns the status line; the build shows its progress between searches.
    const int64_t done = indexBuild_->Done();
    if (!SearchBusy() && done != indexBuildShown_ && indexBuild_->Total() > 0) {
      indexBuildShown_ = done;
      frontEnd_.SetStatus("Building search index (" + std::to_string(done) + "/" +
                          std::to_string(indexBuild_->Total()) + ") ...");
    }
    return;
  }
  indexBuildTimer_->stop();
  const std::unique_ptr<TBackgroundIndexBuild> build = std::move(indexBuild_);
  kb_.SearchIndexBusyFolders.erase(build->Source().Folder);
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
}

void TForm1::BeforeFullTextSearch() {
  ReadFolderChanges();
  const TGroupSearchIndex* index = kb_.SearchIndex();
  // The search would wait for the worker's write lock; it reads every post instead.
  searchStrip_->SetUseIndex(index != nullptr &&
                            !(indexBuild_ && indexBuild_->Source() == index->Source()));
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
