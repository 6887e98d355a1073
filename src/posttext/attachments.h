// Attachments: files copied into the group's "Attach/" folder and named in a post by a
// marker [at:"file name"].
//
// A marker is text of a post that may come from someone else; its file name is only used
// when it stays inside the attachments folder (no "/", "\", "..", ":" or control
// characters), so a marker never shows or opens a file elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "posttext/editor_text.h"

namespace brindle {

class TTopicList;
struct TOpenPost;

// Extensions shown as pictures (compared without case); other files show their icon.
inline constexpr std::string_view kImageExtensions = ".bmp .jpg .jpeg .gif .png";
// Pictures are scaled down to fit a square of this size.
inline constexpr int kPictureFit = 400;

// The group folder's attachments folder, ending in "/".
std::string AttachFolderOf(std::string_view groupFolder);

// The name of the post attachments are made for: for a new post that was never saved the
// name it will get, otherwise the name of its file.
std::string AttachmentBaseName(const TTopicList& topics, const TOpenPost& post);

// A free path for a copy of `sourceFile` in `attachFolder` (created when missing): the
// base name, "_", `tick` modulo 65536 and the source's extension; when taken, "(1)", "(2)"
// ... before the extension. An extension that is not made of letters and digits is left
// out. Throws std::runtime_error "Cannot create " + folder when the folder cannot be made.
std::string NewAttachmentPath(std::string_view attachFolder, std::string_view baseName,
                              std::string_view sourceFile, uint32_t tick);

// Copies `sourceFile` to a NewAttachmentPath. The target path is returned also when the
// copy failed (`copied` false). Throws as NewAttachmentPath.
std::string AddAttachment(std::string_view attachFolder, std::string_view baseName,
                          std::string_view sourceFile, uint32_t tick, bool& copied);

// The marker text for an attachment file name.
std::string AttachmentMarker(std::string_view fileName);

// The file name a marker names: its second field between runs of '"', one leading "\"
// removed; empty when there is none or it would reach outside the attachments folder.
std::string AttachmentFileName(std::string_view markerText);

// The existing file in `attachFolder` named `fileName`, exactly or else without regard to
// ASCII letter case; empty when there is none (or the name is empty).
std::string FindAttachmentFile(std::string_view attachFolder, std::string_view fileName);

// True when `path`'s extension is one of kImageExtensions.
bool IsPictureFile(std::string_view path);

// The size a picture of width × height is shown at: unchanged when it fits kPictureFit
// both ways, otherwise scaled to fit keeping its proportions, rounded half to even.
std::pair<int, int> FittedPictureSize(int width, int height);

// The marker runs coloured silver: from each opening [at:" (any letter case) to the next
// link delimiter or the end; the next opening is looked for after the run.
std::vector<TTextRange> AttachmentColourRanges(TEditorText text);

// The marker texts pictures are shown for: from each opening to the first of the link
// delimiters, "'", "?" or "|", or the end; the next opening is looked for after it. A
// picture goes in front of each, at its Start.
std::vector<TTextRange> AttachmentMarkerRanges(TEditorText text);

}  // namespace brindle
