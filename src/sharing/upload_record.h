// The upload record UploadedList.ini: one line per post the server accepted, "group\name*"
// followed by the server's acknowledgement. Read at the start of every upload and written
// back whole, sorted.
#pragma once

#include <string>

#include "util/strlist.h"

namespace brindle {

class TUploadRecord {
 public:
  // Reads `file` (missing: empty).
  explicit TUploadRecord(std::string file);

  // Whether post `name` of group `groupName` was accepted before.
  bool Contains(const std::string& groupName, const std::string& name) const;
  // Records an accepted post; the acknowledgement is kept on its one line.
  void Add(const std::string& groupName, const std::string& name, const std::string& ack);
  // Writes the record back. Throws like TStrList::SaveToFile.
  void Save() const;

 private:
  std::string file_;
  TStrList lines_;
};

}  // namespace brindle
