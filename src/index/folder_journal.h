// A change journal of folders, kept by another program: which files of a folder changed since
// a point of its history, so that a search need not compare the stamp of every post. Only a
// journal that answers for certain is used; any doubt makes the caller compare every stamp.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brindle {

struct TJournalChanges {
  std::string Clock;               // the point these changes reach, for the next ChangedSince
  std::vector<std::string> Files;  // names of the files directly in the folder that changed
};

class TFolderJournal {
 public:
  virtual ~TFolderJournal() = default;
  // The journal's point now in the history of `folder` (ending in "/"), every change made
  // before this call seen; nullopt when it cannot tell (also while it only begins to watch).
  virtual std::optional<std::string> Clock(const std::string& folder) = 0;
  // The files of `folder` that changed (written, made, removed, renamed) since `clock`, a
  // point that Clock or ChangedSince gave, up to a new point after every change made before
  // this call; nullopt when the journal cannot tell, lost track since (it started afresh, it
  // missed changes), or did not answer in time.
  virtual std::optional<TJournalChanges> ChangedSince(const std::string& folder,
                                                      const std::string& clock) = 0;
};

}  // namespace brindle
