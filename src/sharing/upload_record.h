// The upload record UploadedList.ini: one line per post the server accepted, "group\name*"
// followed by the server's acknowledgement. Read at the start of every upload; a save adds
// the lines this record gained to the file as it is then (another upload may have written
// it), sorted.
#pragma once

#include <string>
#include <vector>

#include "catalogue/write_lock.h"
#include "util/strlist.h"

namespace brindle {

class TUploadRecord {
 public:
  // Reads `file` (missing: empty).
  explicit TUploadRecord(std::string file);

  // Whether post `name` of group `groupName` was accepted before.
  bool Contains(const std::string& groupName, const std::string& name) const;
  // Records an accepted post; the acknowledgement is kept on its one line (PlainLine).
  void Add(const std::string& groupName, const std::string& name, const std::string& ack);
  // Adds the lines added since the last save to the file as it is now, under `lock`. Throws
  // like TStrList::SaveToFile.
  void Save(const TWriteLock& lock);

 private:
  std::string file_;
  TStrList lines_;
  std::vector<std::string> added_;  // since the last save
};

}  // namespace brindle
