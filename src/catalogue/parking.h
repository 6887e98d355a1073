// Parking: the command "Park this group". Every post of the current group is written into a
// new library pair, the group is marked parked in the groups file and reopened, so that its
// posts come from the library from then on. The post files stay where they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brindle {

class TKnowledgeBase;

enum class TParkResult {
  Parked,   // the group is parked and reopened
  Refused,  // another long operation runs, fewer than 100 posts, already parked, too large,
            // or the user said No (also to replacing a library that already exists at the
            // group's library path)
  Stopped,  // Stop, the All command, a group change or the program's end came first
  Failed,   // the folder or the library could not be written (a message said why)
};

// Parks the current group of `kb`, talking to the user through kb.FrontEnd(): the refusals,
// the question, then as the knowledge base's long operation (operation_runner.h) and under the
// write lock (write_lock.h) for the whole move, the progress
// "done/total" every 100 posts (with pending events processed there), and the closing messages. A
// run is bound to the group it started on. A run that does not end as Parked leaves no library
// behind and marks no group parked. Errors while the index file or the groups file is written
// propagate (EFileError) after the same clean-up.
TParkResult ParkCurrentGroup(TKnowledgeBase& kb);

// Removes the library pairs that parkings killed midway left under their temporary names
// ("*.tmp~park" beside each group's library paths). Does nothing while another writer holds
// the write lock (a parking may be running).
void RemoveUnfinishedParkings(TKnowledgeBase& kb);

// The most bytes the data file of a library holding the posts at `postPaths` can reach (a
// missing file counts as an empty post). Parking refuses a group for which this reaches
// kMaxLibraryDataSize.
int64_t LibraryDataBound(const std::vector<std::string>& postPaths);

}  // namespace brindle
