// Follows what other programs (another brindle-cli, an editor, a second installation) write
// into the knowledge base while the window is open: the folders holding the groups file and
// the current group's Index.txt are watched, and a moment after the last change the
// knowledge base catches up with them. While a long operation runs, the catching up waits
// for it to end, so that no running loop sees its list change under it.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace brindle::app {

class TOutsideChanges final : public QObject {
  Q_OBJECT

 public:
  // `busy` tells whether a long operation runs now; `catchUp` reloads what changed.
  TOutsideChanges(std::function<bool()> busy, std::function<void()> catchUp, QObject* parent);

  // Watches exactly `folders` (empty ones are skipped) from now on.
  void Watch(const std::vector<std::string>& folders);

 private:
  void Settled();

  std::function<bool()> busy_;
  std::function<void()> catchUp_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
};

}  // namespace brindle::app
