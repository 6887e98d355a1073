#include "sharing/upload_record.h"

#include "sharing/share_protocol.h"
#include "util/strtools.h"

namespace brindle {

namespace {

// The record file's lines, sorted by their "group\name" key.
void LoadRecord(TStrList& lines, const std::string& file) {
  lines.LoadRawFromFile(file, false);
  lines.SetKeyCompare(true, '*');
  lines.Sort();
}

}  // namespace

TUploadRecord::TUploadRecord(std::string file) : file_(std::move(file)) {
  LoadRecord(lines_, file_);
}

bool TUploadRecord::Contains(const std::string& groupName, const std::string& name) const {
  return lines_.Contains(groupName + "\\" + name);
}

void TUploadRecord::Add(const std::string& groupName, const std::string& name,
                        const std::string& ack) {
  std::string line = groupName + "\\" + name + "*" + PlainLine(ack);
  lines_.Add(line);
  added_.push_back(std::move(line));
}

void TUploadRecord::Save(const TWriteLock&) {
  TStrList current;
  LoadRecord(current, file_);
  for (const std::string& line : added_)
    current.Add(line);
  current.SaveToFile(file_);
  // Reached only when the write did not throw, so a failed save keeps its lines for the next one.
  added_.clear();
}

}  // namespace brindle
