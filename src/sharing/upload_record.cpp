#include "sharing/upload_record.h"

#include "util/strtools.h"

namespace brindle {

TUploadRecord::TUploadRecord(std::string file) : file_(std::move(file)) {
  lines_.LoadRawFromFile(file_, false);
  lines_.SetKeyCompare(true, '*');
  lines_.Sort();
}

bool TUploadRecord::Contains(const std::string& groupName, const std::string& name) const {
  return lines_.Contains(groupName + "\\" + name);
}

void TUploadRecord::Add(const std::string& groupName, const std::string& name,
                        const std::string& ack) {
  lines_.Add(groupName + "\\" + name + "*" + ListLine(ack));
}

void TUploadRecord::Save() const {
  lines_.SaveToFile(file_);
}

}  // namespace brindle
