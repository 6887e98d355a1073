/*
 * Reads a folder tree depth first into one TNotesTree that the whole recursion shares. Each folder
 * is listed and sorted first, then its entries are divided into notes, skipped items and
 * sub-folders, and its own notes are added before a sub-folder is entered. The names below the
 * root travel with the recursion; an empty list of them marks the root.
 */
#include "notes/notes_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "notes/note_text.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// Info is complete only after an lstat; for an entry the listing itself calls regular, just
// st_mode is set and st_size stays 0.
struct TEntry {
  std::string Name;
  struct stat Info {};
};

// The entries of `folder` (ending in "/") by name, without "." and ".."; false when it
// cannot be listed.
bool ListFolder(const std::string& folder, std::vector<TEntry>& entries) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir)
    return false;
  while (const dirent* found = ::readdir(dir.get())) {
    TEntry entry{found->d_name, {}};
    if (entry.Name == "." || entry.Name == "..")
      continue;
    // A regular file's size is checked again when it is read: its kind from the listing spares
    // a look-up per note.
    if (found->d_type == DT_REG) {
      entry.Info.st_mode = S_IFREG;
    } else if (::lstat((folder + entry.Name).c_str(), &entry.Info) != 0) {
      continue;
    }
    entries.push_back(std::move(entry));
  }
  // readdir promises no order; sorting by bytes makes the result repeatable, with "B" before "a".
  std::sort(entries.begin(), entries.end(),
            [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
  return true;
}

// An empty name gives the folder's own path: {"a", "b"} and "" make "a/b/".
std::string RelativeOf(const std::vector<std::string>& parts, const std::string& name) {
  std::string relative;
  for (const std::string& part : parts)
    relative += part + "/";
  return relative + name;
}

void ReadFolder(TNotesTree& tree, const std::string& path, const std::vector<std::string>& parts) {
  std::vector<TEntry> entries;
  if (!ListFolder(path, entries)) {
    // An unreadable root is told by Readable staying false, not by a skipped entry.
    if (parts.empty())
      return;
    tree.Skipped.push_back({RelativeOf(parts, ""), "the folder cannot be read"});
    return;
  }
  if (parts.empty())
    tree.Readable = true;
  TNoteFolder folder{parts, path, {}};
  // These point into entries, which must stay unchanged until the last loop is done.
  std::vector<const TEntry*> subFolders;
  for (const TEntry& entry : entries) {
    if (entry.Name.front() == '.')
      continue;
    const std::string relative = RelativeOf(parts, entry.Name);
    if (S_ISLNK(entry.Info.st_mode)) {
      if (IsNoteFileName(entry.Name))
        tree.Skipped.push_back({relative, "a symbolic link, not followed"});
      continue;
    }
    if (S_ISDIR(entry.Info.st_mode)) {
      // The files notes link to, as an export lays them out: not notes.
      if (!EqualNoCase(entry.Name, kAttachmentsFolder))
        subFolders.push_back(&entry);
      continue;
    }
    if (!S_ISREG(entry.Info.st_mode) || !IsNoteFileName(entry.Name))
      continue;
    if (entry.Info.st_size > static_cast<off_t>(kMaxNoteBytes)) {
      tree.Skipped.push_back({relative, "larger than 16 MB"});
      continue;
    }
    folder.Notes.push_back({path + entry.Name, entry.Name, relative});
  }
  // A folder without notes is left out, yet its sub-folders are still read.
  if (!folder.Notes.empty())
    tree.Folders.push_back(std::move(folder));
  for (const TEntry* entry : subFolders) {
    std::vector<std::string> inner = parts;
    inner.push_back(entry->Name);
    // A folder 32 names below the root is still read, one at 33 is reported instead; this also
    // bounds the recursion.
    if (static_cast<int>(inner.size()) > kMaxNoteDepth) {
      tree.Skipped.push_back({RelativeOf(inner, ""), "folders nested too deep"});
      continue;
    }
    ReadFolder(tree, path + entry->Name + "/", inner);
  }
}

}  // namespace

size_t TNotesTree::NoteCount() const {
  size_t count = 0;
  for (const TNoteFolder& folder : Folders)
    count += folder.Notes.size();
  return count;
}

TNotesTree ReadNotesTree(const std::string& root) {
  TNotesTree tree;
  ReadFolder(tree, root, {});
  return tree;
}

}  // namespace brindle
