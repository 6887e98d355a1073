// Reads whole post files into one reused buffer: one open, as few reads as the file needs
// and one close per file, no copy. Files of one folder are opened relative to that folder,
// which is opened once. Meant for loops over thousands of small files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class TPostReader {
 public:
  TPostReader() = default;
  ~TPostReader();
  TPostReader(const TPostReader&) = delete;
  TPostReader& operator=(const TPostReader&) = delete;

  // The whole content of `path`, valid until the next Read. A file that is missing or cannot
  // be read gives what was read of it (usually nothing), as ReadFileStr does.
  std::string_view Read(const std::string& path);

 private:
  // The descriptor of `folder` (ending in "/"), opened on first use; -1 when it cannot be.
  int FolderFd(std::string_view folder);

  std::vector<char> buffer_ = std::vector<char>(256 * 1024);
  std::string folder_;
  int folderFd_ = -1;
};

}  // namespace brindle
