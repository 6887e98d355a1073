// The notes of a folder tree another program wrote: its folders, in order, each with its
// note files (note_text.h's IsNoteFileName). Symbolic links are not followed, hidden entries
// ("." first) and folders named kAttachmentsFolder are left out, and the tree is read at most
// kMaxNoteDepth folders deep: a source may be hostile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brindle {

inline constexpr int kMaxNoteDepth = 32;
// The folder beside exported notes that holds the files they link to.
inline constexpr const char* kAttachmentsFolder = "attachments";

struct TNoteFile {
  std::string Path;      // the full path
  std::string Name;      // the file's name
  std::string Relative;  // the path below the tree's root, for the log
};

struct TNoteFolder {
  std::vector<std::string> Parts;  // the folder's names below the root; none for the root
  std::string Path;                // the full path, ending in "/"
  std::vector<TNoteFile> Notes;    // by name
};

struct TSkippedNote {
  std::string Relative;
  std::string Reason;  // untranslated, the front end's Tr gives the user's language
};

// Told of a note (its path below the source) that is not imported, and why (untranslated).
using TSkipNote = std::function<void(const std::string& what, const std::string& reason)>;

struct TNotesTree {
  bool Readable = false;             // false: the root could not be listed
  std::vector<TNoteFolder> Folders;  // the root first, then depth first by name; only those
                                     // holding notes
  std::vector<TSkippedNote> Skipped;
  size_t NoteCount() const;
};

// Reads the tree below `root` (ending in "/").
TNotesTree ReadNotesTree(const std::string& root);

}  // namespace brindle
