// The folder posts are imported from, read once: its file names looked up without regard to
// letter case (a folder written on Windows may hold "Index.txt" or "TIP_0012.TXT").
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace brindle {

class TSourceFolder {
 public:
  // `folder` ends in "/". A folder that cannot be listed holds nothing.
  explicit TSourceFolder(std::string folder);

  // The path of the entry named `name` (an exact match first, else one that differs only in
  // the case of ASCII letters); empty when there is none. A name that holds "/", "\" or ".."
  // is never found: it would reach outside the folder.
  std::string Find(const std::string& name) const;

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, std::string> byLowerName_;  // LowerAscii(name) -> a name
};

// Whether `path` is a regular file (a symbolic link is not followed and does not count).
bool IsRegularFile(const std::string& path);

// Copies a regular file. With `replace` an existing target is overwritten, otherwise the
// copy fails when the target exists. False when anything fails (a partial target is removed).
bool CopyRegularFile(const std::string& from, const std::string& to, bool replace);

}  // namespace brindle
