// A temporary tree of Markdown notes, the form other note programs' documents (a Zim
// notebook, a CherryTree file) are turned into before they are imported as a folder of notes:
// a note "# title", a blank line and its text; a note's children in the folder of its name;
// the files it links to beside it. Removed with everything in it when destroyed.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "notes/export_names.h"

namespace brindle {

class TMarkdownTree {
 public:
  // Makes a new folder in the system's temporary folder ($TMPDIR, else /tmp). Throws EFileError.
  TMarkdownTree();
  ~TMarkdownTree();
  TMarkdownTree(const TMarkdownTree&) = delete;
  TMarkdownTree& operator=(const TMarkdownTree&) = delete;

  // The tree's root, ending in "/".
  const std::string& Root() const { return root_; }

  // The folder below the root for the note path `parts` (UTF-8 names), made when missing;
  // relative, ending in "/" ("" for the root).
  std::string Folder(const std::vector<std::string>& parts);
  // Writes a note (UTF-8) into `folder` (from Folder) named from `name`.
  void AddNote(const std::string& folder, std::string_view name, std::string_view title,
               std::string_view text);
  // Writes a file beside the notes of `folder`; returns its link target from there.
  std::string AddFile(const std::string& folder, std::string_view name, std::string_view bytes);
  // Copies the file `from` beside the notes of `folder` (once); its link target from there, ""
  // when it cannot be copied.
  std::string CopyFile(const std::string& folder, const std::string& from);

 private:
  std::string FreeName(const std::string& folder, std::string_view name,
                       std::string_view extension);

  std::string root_;
  std::map<std::string, TExportNames> names_;   // folder -> the names taken in it
  std::map<std::string, std::string> copied_;   // folder + source -> link target
  std::map<std::string, std::string> folders_;  // joined parts -> folder
};

}  // namespace brindle
