// The full-text search index in the desktop program: the window runs the core's upkeep
// (TIndexUpkeep) with a timer while a worker builds or checks an index, and hands it the
// changes of the watched group folder as they arrive.
#include <QSocketNotifier>
#include <QTimer>

#include "app/main_window.h"
#include "catalogue/knowledge_base.h"
#include "search/index_upkeep.h"

namespace brindle::app {

bool TForm1::IndexBuildRunning() const {
  return indexUpkeep_->BuildRunning();
}

bool TForm1::IndexCheckRunning() const {
  return indexUpkeep_->CheckRunning();
}

void TForm1::mnBuildIndexClick() {
  indexUpkeep_->BuildNow();
  FollowIndexWorkers();
}

void TForm1::FollowIndexWorkers() {
  if (indexTimer_ == nullptr) {
    indexTimer_ = new QTimer(this);
    indexTimer_->setInterval(200);
    connect(indexTimer_, &QTimer::timeout, this, [this] {
      indexUpkeep_->Tick();
      if (!indexUpkeep_->Working())
        indexTimer_->stop();
    });
  }
  if (indexUpkeep_->Working() && !indexTimer_->isActive())
    indexTimer_->start();
}

void TForm1::WatchGroupFolder() {
  // The notifier goes first: a new watch may reuse the number of the one it replaces.
  delete folderNotifier_;
  folderNotifier_ = nullptr;
  indexUpkeep_->WatchGroupFolder();
  if (const int fd = indexUpkeep_->WatchFd(); fd >= 0) {
    folderNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(folderNotifier_, &QSocketNotifier::activated, this,
            [this] { indexUpkeep_->ReadFolderChanges(); });
  }
  FollowIndexWorkers();
}

}  // namespace brindle::app
