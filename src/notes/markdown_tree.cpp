/*
 * Builds a folder of Markdown notes in a private temporary directory that lives as long as the
 * object. Callers get a folder from Folder and pass it to AddNote, AddFile or CopyFile, which all
 * draw their names from FreeName, so notes, files and subfolders of one folder cannot collide.
 */
#include "notes/markdown_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "import/source_folder.h"
#include "notes/note_links.h"
#include "notes/notes_tree.h"
#include "notes/plain_file.h"
#include "util/files.h"

namespace brindle {
namespace {

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return WithTrailingSlash(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
}

}  // namespace

TMarkdownTree::TMarkdownTree() {
  std::string pattern = TemporaryFolder() + "brindle-notes-XXXXXX";
  // mkdtemp replaces the X's in `pattern` itself, which then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw EFileError("Writing file error!", pattern, errno);
  root_ = pattern + "/";
}

TMarkdownTree::~TMarkdownTree() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TMarkdownTree::FreeName(const std::string& folder, std::string_view name,
                                    std::string_view extension) {
  const auto [found, added] = names_.try_emplace(folder);
  TExportNames& names = found->second;
  // On a folder's first use the attachments name is reserved, before any note or file can take it.
  if (added)
    names.Reserve(kAttachmentsFolder);
  std::string stem;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    stem += byte < 32 || byte == 127 || c == '/' || c == '\\' ? '_' : c;
  }
  while (!stem.empty() && stem.front() == '.')
    stem.erase(0, 1);
  if (stem.size() > 100) {
    size_t keep = 100;
    // Example: a two-byte character at bytes 99 and 100 makes stem[100] a continuation byte, so
    // `keep` drops to 99 and the whole character goes.
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xc0) == 0x80)
      --keep;  // never inside a UTF-8 character
    stem.resize(keep);
  }
  std::string candidate = stem.empty() ? "note" : stem;
  for (int n = 2; !names.Free(candidate + std::string(extension)); ++n)
    candidate = (stem.empty() ? "note" : stem) + " (" + std::to_string(n) + ")";
  return candidate + std::string(extension);
}

std::string TMarkdownTree::Folder(const std::vector<std::string>& parts) {
  std::string key;
  std::string folder;
  for (const std::string& part : parts) {
    const std::string parent = folder;
    // The zero byte ends each part, so "a", "bc" and "ab", "c" get different keys. Each prefix of
    // the path has its own entry, and equal paths share one folder.
    key += part + '\0';
    const auto known = folders_.find(key);
    if (known != folders_.end()) {
      folder = known->second;
      continue;
    }
    folder = parent + FreeName(parent, part, "") + "/";
    if (::mkdir((root_ + folder).c_str(), 0700) != 0 && errno != EEXIST)
      throw EFileError("Writing file error!", root_ + folder, errno);
    folders_[key] = folder;
  }
  return folder;
}

void TMarkdownTree::AddNote(const std::string& folder, std::string_view name,
                            std::string_view title, std::string_view text) {
  const std::string file = FreeName(folder, name, ".md");
  std::string note = "# " + std::string(title) + "\r\n\r\n";
  note.append(text);
  WritePlainFileOrThrow(root_ + folder + file, note, root_);
}

std::string TMarkdownTree::AddFile(const std::string& folder, std::string_view name,
                                   std::string_view bytes) {
  const std::string file = FreeName(folder, name, "");
  WritePlainFileOrThrow(root_ + folder + file, bytes, root_);
  return EncodeLinkTarget(file);
}

std::string TMarkdownTree::CopyFile(const std::string& folder, const std::string& from) {
  // The key includes the folder because link targets are relative to it: the same source used from
  // two folders is placed in both.
  const std::string key = folder + '\0' + from;
  if (const auto known = copied_.find(key); known != copied_.end())
    return known->second;
  const size_t slash = from.rfind('/');
  const std::string file =
      FreeName(folder, slash == std::string::npos ? from : from.substr(slash + 1), "");
  const std::string target = root_ + folder + file;
  // A hard link avoids copying the bytes; a copy is the fallback, for example across file systems.
  // A linked file shares its data with the source, so it must not be edited in place. A failure is
  // remembered as "" and not tried again.
  if (::link(from.c_str(), target.c_str()) != 0 && !CopyRegularFile(from, target, false))
    return copied_[key] = "";
  return copied_[key] = EncodeLinkTarget(file);
}

}  // namespace brindle
