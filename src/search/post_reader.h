// Reads whole post files into one reused buffer: one open, as few reads as the file needs
// and one close per file, no copy. Meant for loops over thousands of small files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class TPostReader {
 public:
  // The whole content of `path`, valid until the next Read. A file that is missing or cannot
  // be read gives what was read of it (usually nothing), as ReadFileStr does.
  std::string_view Read(const std::string& path);

 private:
  std::vector<char> buffer_ = std::vector<char>(256 * 1024);
};

}  // namespace brindle
