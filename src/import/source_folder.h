// The folder posts are imported from, read once: its file names looked up without regard to
// letter case (a folder written on Windows may hold "Index.txt" or "TIP_0012.TXT").
#pragma once

#include <string>
#include <unordered_map>

namespace brindle {

class TSourceFolder {
 public:
  // `folder` ends in "/". A folder that cannot be listed holds nothing.
  explicit TSourceFolder(std::string folder);

  // The path of the entry named `name` (an exact match first, else one that differs only in
  // the case of ASCII letters); empty when there is none. A name that holds "/", "\" or ".."
  // is never found: it would reach outside the folder.
  std::string Find(const std::string& name) const;
  // The path Find gives when that entry is a regular file (a symbolic link does not count),
  // as the folder's reading saw it, else empty: the type the directory gave is taken, and
  // only an entry of a type it did not give is looked at on its own.
  std::string FindRegularFile(const std::string& name) const;

  const std::string& Folder() const { return folder_; }

 private:
  // The entry Find takes for `name`; nullptr when there is none.
  const std::string* Entry(const std::string& name) const;

  std::string folder_;
  std::unordered_map<std::string, unsigned char> types_;      // name -> its dirent d_type
  std::unordered_map<std::string, std::string> byLowerName_;  // LowerAscii(name) -> a name
};

// Whether `path` is a regular file (a symbolic link is not followed and does not count).
bool IsRegularFile(const std::string& path);

// Copies a regular file. With `replace` an existing target is overwritten, otherwise the
// copy fails when the target exists. False when anything fails (a partial target is removed).
bool CopyRegularFile(const std::string& from, const std::string& to, bool replace);

}  // namespace brindle
