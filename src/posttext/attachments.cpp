/*
 * Names, stores and finds attachment files and locates their markers in post text. AddAttachment
 * copies a file to the free path that NewAttachmentPath picks, and AttachmentMarker wraps a file
 * name for the text. In the other direction AttachmentFileName takes the name out of a marker and
 * FindAttachmentFile looks it up in the folder. Names from markers are checked before they are
 * returned, since they come from post text and end up in a path.
 */
#include "posttext/attachments.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "catalogue/post_operations.h"
#include "catalogue/topic_entry.h"
#include "catalogue/topic_list.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {

namespace {

constexpr std::u16string_view kMarkerOpening = u"[at:\"";
constexpr size_t kMaxExtensionLength = 16;

// The extension of `path` when it is a dot and 1 to 16 ASCII letters and digits, else "".
std::string SafeExtension(std::string_view path) {
  const std::string ext = ExtractFileExt(ExtractFileName(path));
  if (ext.size() < 2 || ext.size() > kMaxExtensionLength + 1)
    return {};
  for (size_t i = 1; i < ext.size(); ++i) {
    const auto c = static_cast<unsigned char>(ext[i]);
    // isalnum follows the locale, which may accept bytes from 0x80 up; the second test keeps the
    // extension ASCII.
    if (!std::isalnum(c) || c >= 0x80)
      return {};
  }
  return ext;
}

// Collects the stretches that start at a marker opening, in upper or lower case, and run up to the
// first character endsMarker accepts, which is left out; without one the range reaches the end of
// the text. The search resumes there, so ranges come in text order and do not overlap.
template <typename EndsMarker>
std::vector<TTextRange> MarkerRanges(TEditorText text, EndsMarker endsMarker) {
  std::vector<TTextRange> ranges;
  size_t from = 0;
  while (true) {
    const size_t start = FindNoCase(text, kMarkerOpening, from);
    if (start == TEditorText::npos)
      return ranges;
    size_t end = start + kMarkerOpening.size();
    while (end < text.size() && !endsMarker(text[end]))
      ++end;
    ranges.push_back({static_cast<int>(start), static_cast<int>(end - start)});
    from = end;
  }
}

}  // namespace

std::string AttachFolderOf(std::string_view groupFolder) {
  return WithTrailingSlash(groupFolder) + "Attach/";
}

std::string AttachmentBaseName(const TTopicList& topics, const TOpenPost& post) {
  if (post.TopicIndex == -1)
    return topics.NextPostName();
  return PostNameOf(post.PostFileName);
}

std::string NewAttachmentPath(std::string_view attachFolder, std::string_view baseName,
                              std::string_view sourceFile, uint32_t tick) {
  const std::string folder = WithTrailingSlash(attachFolder);
  if (!FolderExists(folder) && !MakeDirPath(folder))
    throw std::runtime_error("Cannot create " + folder);
  const std::string ext = SafeExtension(sourceFile);
  // Only the low 16 bits of tick enter the name: base name a, tick 70000 and .png give a_4464.png,
  // then a_4464(1).png if that exists.
  const std::string stem = folder + std::string(baseName) + "_" + std::to_string(tick % 65536);
  std::string path = stem + ext;
  for (int n = 1; PathExists(path); ++n)
    path = stem + "(" + std::to_string(n) + ")" + ext;
  return path;
}

std::string AddAttachment(std::string_view attachFolder, std::string_view baseName,
                          std::string_view sourceFile, uint32_t tick, bool& copied) {
  const std::string target = NewAttachmentPath(attachFolder, baseName, sourceFile, tick);
  std::error_code error;
  // Without options copy_file refuses an existing target, so a file created since the path was
  // picked is not overwritten. A failed copy shows only in copied; the path is returned either
  // way.
  copied = std::filesystem::copy_file(std::filesystem::path(std::string(sourceFile)),
                                      std::filesystem::path(target), error) &&
           !error;
  return target;
}

std::string AttachmentMarker(std::string_view fileName) {
  return "[at:\"" + std::string(fileName) + "\"]";
}

std::string AttachmentFileName(std::string_view markerText) {
  std::string name = GetField(markerText, 2, '"');
  // One leading backslash is dropped; a second one is refused below like the other separators.
  if (!name.empty() && name[0] == '\\')
    name.erase(0, 1);
  if (name.empty() || name.find("..") != std::string::npos)
    return {};
  for (const char c : name) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32)
      return {};
  }
  return name;
}

std::string FindAttachmentFile(std::string_view attachFolder, std::string_view fileName) {
  if (fileName.empty())
    return {};
  const std::string folder = WithTrailingSlash(attachFolder);
  const std::string exact = folder + std::string(fileName);
  if (PathExists(exact))
    return exact;
  // Falls back to a name that differs only in case; returning false ends the search at the first
  // match.
  std::string found;
  FindFiles(folder + "*", kFileNormal | kFileReadOnly | kFileHidden,
            [&](const std::string&, const TFileEntry& entry) {
              if (!EqualNoCase(entry.name, fileName))
                return true;
              found = folder + entry.name;
              return false;
            });
  return found;
}

bool IsPictureFile(std::string_view path) {
  const std::string ext = ExtractFileExt(ExtractFileName(path));
  return !ext.empty() && InSepList(ext, kImageExtensions, ' ');
}

std::pair<int, int> FittedPictureSize(int width, int height) {
  // Small pictures are not enlarged; others keep their proportions with the longer side set to
  // kPictureFit, so one twice as wide as high becomes half that in height.
  if (width <= kPictureFit && height <= kPictureFit)
    return {width, height};
  // std::nearbyint rounds half to even in the default rounding mode.
  if (height < width) {
    return {kPictureFit, static_cast<int>(std::nearbyint(double(kPictureFit) / width * height))};
  }
  return {static_cast<int>(std::nearbyint(double(width) * kPictureFit / height)), kPictureFit};
}

std::vector<TTextRange> AttachmentColourRanges(TEditorText text) {
  return MarkerRanges(text, [](char16_t c) { return IsLinkDelimiter(c); });
}

std::vector<TTextRange> AttachmentMarkerRanges(TEditorText text) {
  // These ranges also stop at an apostrophe, a question mark or a bar, so they can be shorter than
  // those of AttachmentColourRanges.
  return MarkerRanges(
      text, [](char16_t c) { return IsLinkDelimiter(c) || c == u'\'' || c == u'?' || c == u'|'; });
}

}  // namespace brindle
