// File names an export gives: a post's or a group's name made safe for file systems (UTF-8,
// no "/", "\", control or reserved characters, no leading "." or trailing blank or ".",
// at most 100 bytes) and unique in its folder, letter case ignored.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace brindle {

class TExportNames {
 public:
  // A free name for `name` (code-page bytes) with `extension` (".md"); `fallback` when the
  // safe form is empty.
  std::string Take(std::string_view name, std::string_view extension, std::string_view fallback);
  // Keeps `fileName` from being given ("index.html", the attachments folder).
  void Reserve(std::string_view fileName);
  // Takes `fileName` as it is: false when it is taken.
  bool Free(std::string_view fileName);

 private:
  std::set<std::string> taken_;  // lower-case ASCII
};

// `name` (code page) as a file name's stem, without the uniqueness.
std::string SafeFileStem(std::string_view name);

}  // namespace brindle
