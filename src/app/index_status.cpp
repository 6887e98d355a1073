/*
 * Drives the index upkeep from the event loop: a timer ticks while a worker runs and then stops
 * itself, and a socket notifier passes on folder changes.
 */
#include "app/index_status.h"

#include <QSocketNotifier>

#include "search/index_upkeep.h"

namespace brindle::app {

TIndexStatus::TIndexStatus(TKnowledgeBase& kb, QObject* parent)
    : QObject(parent), upkeep_(std::make_unique<TIndexUpkeep>(kb)) {
  tick_.setInterval(200);
  connect(&tick_, &QTimer::timeout, this, [this] {
    upkeep_->Tick();
    if (!upkeep_->Working())
      tick_.stop();
  });
}

// Defined here, where TIndexUpkeep and QSocketNotifier are complete types, as the unique_ptr
// members need.
TIndexStatus::~TIndexStatus() = default;

bool TIndexStatus::IndexBuildRunning() const {
  return upkeep_->BuildRunning();
}

bool TIndexStatus::IndexCheckRunning() const {
  return upkeep_->CheckRunning();
}

void TIndexStatus::mnBuildIndexClick() {
  upkeep_->BuildNow();
  FollowIndexWorkers();
}

void TIndexStatus::WatchGroupFolder() {
  // The notifier goes first: a new watch may reuse the number of the one it replaces.
  folderNotifier_.reset();
  upkeep_->WatchGroupFolder();
  // A negative descriptor means there is no watch, so no notifier is made.
  if (const int fd = upkeep_->WatchFd(); fd >= 0) {
    folderNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(folderNotifier_.get(), &QSocketNotifier::activated, this,
            [this] { upkeep_->ReadFolderChanges(); });
  }
  FollowIndexWorkers();
}

void TIndexStatus::EndWorkers() {
  upkeep_->EndWorkers();
}

void TIndexStatus::FollowIndexWorkers() {
  // An active timer is left alone: start() would begin its 200 ms anew and put off the next tick.
  if (upkeep_->Working() && !tick_.isActive())
    tick_.start();
}

}  // namespace brindle::app
