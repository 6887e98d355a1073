/*
 * Copies the files that notes link to into an attachments folder and returns the names they got
 * there. Attach resolves a link to a real path, checks that it lies below the source root, and
 * then reuses or creates an attachment. Two maps remember the successes, one by link as written
 * and one by real file, so different links to one file share a copy; refused links are checked
 * anew each time.
 */
#include "notes/note_attachments.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "import/source_folder.h"
#include "notes/note_text.h"
#include "util/codepage.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The real path of `path` (links and ".." resolved); "" when it does not exist.
std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which must be released with free.
  const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameBytes(const std::string& a, const std::string& b) {
  return ReadFileStr(a) == ReadFileStr(b);
}

// `name` with " (n)" before its extension.
std::string Numbered(const std::string& name, int n) {
  // "a.b.png" becomes "a.b (1).png"; a name whose only dot comes first, like ".png", gets the
  // number at its end.
  const size_t dot = name.rfind('.');
  const std::string suffix = " (" + std::to_string(n) + ")";
  if (dot == std::string::npos || dot == 0)
    return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace

// Example: "a..b:c.png" becomes "a_.b_c.png". The search for ".." restarts after each replacement,
// so "..." ends as "__.".
std::string AttachmentNameOf(const std::string& name) {
  std::string bytes = IsValidUtf8(name) ? FromUtf8(name) : name;
  for (char& c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == '"' || c == '/' || c == '\\' || c == ':')
      c = '_';
  }
  // A marker never names a file by a name holding "..".
  for (size_t dots = bytes.find(".."); dots != std::string::npos; dots = bytes.find(".."))
    bytes[dots] = '_';
  if (bytes.empty() || bytes == ".")
    return "file";
  return bytes;
}

TNoteAttachments::TNoteAttachments(const std::string& sourceRoot, std::string attachFolder)
    : root_(WithTrailingSlash(RealPath(sourceRoot))), attachFolder_(std::move(attachFolder)) {}

std::string TNoteAttachments::Attach(const std::string& noteFolder, const std::string& target,
                                     std::string& why) {
  if (target.starts_with("/") || target.starts_with("\\")) {
    why = "leaves the source folder";
    return {};
  }
  std::string path = noteFolder + target;
  // Many notes link the same file: it is resolved once.
  if (const auto known = byLink_.find(path); known != byLink_.end())
    return known->second;
  struct stat found {};
  // Most links that name no file are told by one look-up, before any link is resolved.
  std::string real = ::lstat(path.c_str(), &found) == 0 ? RealPath(path) : std::string();
  if (real.empty() && !IsValidUtf8(target)) {
    // Text converted from UTF-8 names a file by its code-page bytes.
    path = noteFolder + ToUtf8(target);
    real = RealPath(path);
  }
  if (real.empty()) {
    why = "names no file";
    return {};
  }
  // `real` has links and ".." resolved, so the prefix test sees where the file actually lies. The
  // slash ending root_ keeps "/notes-old/a.png" from passing for a file below "/notes/". A root of
  // "/" is refused, as every absolute path would match it.
  if (root_ == "/" || !real.starts_with(root_)) {
    why = "leaves the source folder";
    return {};
  }
  struct stat info {};
  // Folders, devices and pipes are turned away here; a file of exactly kMaxNoteBytes still passes
  // the next check.
  if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "names no file";
    return {};
  }
  if (info.st_size > static_cast<off_t>(kMaxNoteBytes)) {
    why = "names a file larger than 16 MB";
    return {};
  }
  // The link key is rebuilt from `target` because `path` may have been changed by the ToUtf8
  // attempt, and the look-up at the top uses the unchanged form.
  if (const auto known = names_.find(real); known != names_.end())
    return byLink_[noteFolder + target] = known->second;
  if (!FolderExists(attachFolder_))
    MakeDirPath(attachFolder_);
  const std::string name = AttachmentNameOf(BaseName(real));
  // Tries the plain name, then " (1)" up to " (999)", before giving up.
  for (int n = 0; n < 1000; ++n) {
    const std::string candidate = n == 0 ? name : Numbered(name, n);
    const std::string to = attachFolder_ + candidate;
    if (PathExists(to)) {
      // An identical file already in the folder, say from an earlier import, is reused and not
      // counted in copied_.
      if (IsRegularFile(to) && SameBytes(real, to))
        return byLink_[noteFolder + target] = names_[real] = candidate;
      continue;
    }
    if (!CopyRegularFile(real, to, false)) {
      why = "could not be copied";
      return {};
    }
    ++copied_;
    return byLink_[noteFolder + target] = names_[real] = candidate;
  }
  why = "could not be copied";
  return {};
}

}  // namespace brindle
