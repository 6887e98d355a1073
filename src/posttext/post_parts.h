// A very large post held once as its bytes and shown in parts: the editor holds one part at a
// time, so the post costs its size and one part's document, not a document of the whole.
//
// The parts are cut once, when the post is read: each ends after a line end (a CR LF is never
// split) about `partBytes` on, and a line longer than that is cut between two characters of
// the code page (util/codepage.h), so each part decodes alone into the post's characters.
// A part's edited bytes replace it; the others stay byte for byte as read, and Joined gives
// the post to save.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Posts longer than this are shown in parts.
inline constexpr size_t kPartedPostBytes = size_t{8} << 20;
// The length a part is cut at (after the next line end).
inline constexpr size_t kPartBytes = size_t{1} << 20;
// How much the edits may lengthen a post before TakeJoined has to copy it.
inline constexpr size_t kEditRoomBytes = size_t{1} << 20;

// True when a post of `postBytes` is shown in parts.
inline bool IsPartedPost(size_t postBytes) {
  return postBytes > kPartedPostBytes;
}

class TPostParts {
 public:
  // Takes the post's bytes (with room for kEditRoomBytes more); an empty post is one empty
  // part. REQUIRES: partBytes > 0.
  explicit TPostParts(std::string bytes, size_t partBytes = kPartBytes);

  size_t Count() const { return ends_.size(); }
  // Part `index` as it is now: its edited bytes, else the bytes read. Valid until the next
  // Replace of that part.
  std::string_view Part(size_t index) const;
  // The bytes read for part `index`.
  std::string_view ReadPart(size_t index) const;
  // Part `index` becomes `bytes` (may be empty); a part given back its bytes as read is
  // unedited again.
  void Replace(size_t index, std::string bytes);
  bool Edited(size_t index) const { return replacements_[index].has_value(); }
  // The line ends (CR LF counting once) in the parts before `index`, as they are now.
  size_t LinesBefore(size_t index) const;
  // Every part in order, as it is now: the post to save.
  std::string Joined() const;
  // The same, made in place and handed out without a copy of the post (while the edits
  // lengthen it by at most kEditRoomBytes): the parts hold nothing until GiveBack.
  std::string TakeJoined();
  // Gives back what TakeJoined handed out: the parts are cut where they were, each unedited,
  // the joined bytes now the bytes read.
  void GiveBack(std::string joined);

 private:
  std::string bytes_;
  std::vector<size_t> ends_;  // where each part of bytes_ ends
  std::vector<std::optional<std::string>> replacements_;
};

// Where the part of `bytes` that starts at `from` (a character start) ends: after the first
// line end that ends at least `partBytes` on, or the end; a line longer than about
// 2 × `partBytes` from there is cut at the first character start `partBytes` on.
size_t PartEnd(std::string_view bytes, size_t from, size_t partBytes);

// The line ends in `bytes`, a CR LF counting once.
size_t LineEndCount(std::string_view bytes);

}  // namespace brindle
