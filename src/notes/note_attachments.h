// The files a note links to, copied into a group's attachments folder: only regular files
// that lie inside the note source (links and ".." resolved), at most kMaxNoteBytes each; each
// source file is copied once per folder, and an attachment of the same name is replaced never:
// a file with the same bytes is used, another gets a free name ("a (1).png").
#pragma once

#include <map>
#include <string>

namespace brindle {

class TNoteAttachments {
 public:
  // `sourceRoot` and `attachFolder` end in "/"; the folder is made when the first file comes.
  TNoteAttachments(const std::string& sourceRoot, std::string attachFolder);

  // The attachment name (code page) for the link `target` of a note in `noteFolder`; "" with
  // `why` set when the link leaves the source, names no file, or the copy failed.
  std::string Attach(const std::string& noteFolder, const std::string& target, std::string& why);

  int Copied() const { return copied_; }

 private:
  std::string root_;  // the source's real path, ending in "/"
  std::string attachFolder_;
  std::map<std::string, std::string> names_;   // real source path -> attachment name
  std::map<std::string, std::string> byLink_;  // note folder + link target -> attachment name
  int copied_ = 0;
};

// `name` as an attachment file name: UTF-8 converted into the code page, and every byte a
// marker cannot hold ('"', "/", "\", ":", control bytes, the first "." of "..") made "_";
// "file" for an empty name.
std::string AttachmentNameOf(const std::string& name);

}  // namespace brindle
