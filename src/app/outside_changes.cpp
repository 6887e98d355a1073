/*
 * Turns a burst of directory changes into one call of `catchUp_`. The watcher starts the
 * single-shot `settle_` timer, a further change restarts it, and its timeout runs Settled, which
 * asks `busy_` first. Nothing is followed until Watch has been given folders.
 */
#include "app/outside_changes.h"

#include <QStringList>

namespace brindle::app {
namespace {

// A burst of writes (an import by brindle-cli) is caught up with once, after it settles.
constexpr int kSettleMs = 200;

}  // namespace

TOutsideChanges::TOutsideChanges(std::function<bool()> busy, std::function<void()> catchUp,
                                 QObject* parent)
    : QObject(parent), busy_(std::move(busy)), catchUp_(std::move(catchUp)) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_,
          static_cast<void (QTimer::*)()>(&QTimer::start));
  connect(&settle_, &QTimer::timeout, this, &TOutsideChanges::Settled);
}

void TOutsideChanges::Watch(const std::vector<std::string>& folders) {
  QStringList wanted;
  for (const std::string& folder : folders) {
    if (!folder.empty())
      wanted << QString::fromLocal8Bit(folder.data(), static_cast<qsizetype>(folder.size()));
  }
  // Two watched files may share a folder, and the watcher lists a directory once, so the
  // comparison below needs unique names to recognise an unchanged list.
  wanted.removeDuplicates();
  const QStringList watched = watcher_.directories();
  if (watched == wanted)
    return;
  if (!watched.isEmpty())
    watcher_.removePaths(watched);
  if (!wanted.isEmpty())
    watcher_.addPaths(wanted);
}

void TOutsideChanges::Settled() {
  if (busy_()) {
    settle_.start();  // after the running operation
    return;
  }
  catchUp_();
}

}  // namespace brindle::app
