// TIndexStatus: the full-text search index in the desktop program. It owns the core's upkeep
// (TIndexUpkeep), runs its Tick every 200 ms while a worker builds or checks an index, and
// hands it the changes of the watched group folder as they arrive.
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

class QSocketNotifier;

namespace brindle {
class TIndexUpkeep;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::app {

class TIndexStatus final : public QObject {
  Q_OBJECT
 public:
  // `kb` must outlive the status.
  TIndexStatus(TKnowledgeBase& kb, QObject* parent);
  ~TIndexStatus() override;

  // A search index is being built in the background.
  bool IndexBuildRunning() const;
  // The current group's index is being compared with its posts in the background (after the
  // group opened); full-text searches read every post meanwhile.
  bool IndexCheckRunning() const;

  // Options › Build search index: the current group's index is built in the background.
  void mnBuildIndexClick();
  // The folder watch follows the current group; its changes reach the index as they come.
  void WatchGroupFolder();
  // The core's upkeep, which a full-text search asks (TIndexPolicy::KeptUp).
  TIndexUpkeep& Upkeep() { return *upkeep_; }
  // After a search: a build or check the upkeep started is followed (Tick every 200 ms).
  void FollowIndexWorkers();
  // The program ends: the workers stop and are waited for.
  void EndWorkers();

 private:
  std::unique_ptr<TIndexUpkeep> upkeep_;
  QTimer tick_;
  // Declared after the upkeep: the notifier goes before the watch closes its descriptor.
  std::unique_ptr<QSocketNotifier> folderNotifier_;
};

}  // namespace brindle::app
