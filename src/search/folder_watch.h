// Notices changes to the files of folders (Linux inotify) so that the search index need not
// compare every post's stamp before each search. The owner waits for Fd() to become readable
// in its own event loop and then calls ReadChanges().
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "util/unique_fd.h"

namespace brindle {

struct TFolderChanges {
  std::vector<std::string> posts;  // "NAME" of every "NAME.txt" written, moved or deleted
  bool everything = false;         // events were lost, or the folder itself went: assume all
};

// Several folders through one inotify descriptor, one watch each, so that watching every
// group's folder takes one of the user's inotify instances.
class TFolderWatches {
 public:
  TFolderWatches();

  // Starts watching `folder` (ending in "/"); false when it cannot be watched (no inotify, no
  // such folder, the system's limit of watches reached). True when already watched.
  bool Add(const std::string& folder);
  // Stops watching every folder not in `folders`.
  void KeepOnly(const std::set<std::string>& folders);
  bool Watching(const std::string& folder) const;
  // The descriptor that becomes readable when changes are waiting (non-blocking); -1 when
  // inotify is not available.
  int Fd() const { return fd_.Get(); }
  // The changes waiting now, by folder; lost events count as every folder changed.
  std::map<std::string, TFolderChanges> ReadChanges();

 private:
  TUniqueFd fd_;
  std::map<int, std::string> folders_;  // by watch descriptor
};

}  // namespace brindle
