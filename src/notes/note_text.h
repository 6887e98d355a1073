// A note file of another program as a post: what kind of file it is, its title and its
// text in the stored code page with the post's line ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

// The largest note file imported; a larger one is skipped with a reason.
inline constexpr size_t kMaxNoteBytes = 16 * 1024 * 1024;

// Whether `fileName` may be a note: ".txt", ".md" and ".markdown" (any case), or no extension.
// Hidden files ("." first) are not.
bool IsNoteFileName(std::string_view fileName);

// Whether `bytes` look like text: at most two control bytes (NUL among them; tab, line
// ends, form feed, byte 26 and ESC do not count), or at most 1 in 100, in the first 8 KB.
bool LooksLikeText(std::string_view bytes);

// `text` with every line end (CR LF, LF, or a lone CR) made CR LF.
std::string WithCrLf(std::string_view text);

// A title as a typed title is kept (PlainLine: every control byte becomes a blank), trimmed
// and cut to `maxBytes` without splitting a character.
std::string CleanNoteTitle(std::string_view title, size_t maxBytes);

struct TNoteParts {
  std::string Title;
  std::string Text;
};

// Splits a note (code-page bytes, CR LF line ends) into its title and text: the title is the
// first Markdown heading ("# ...", its marks removed), else the first line that is not blank,
// else `fileName` without its extension; cleaned by CleanNoteTitle. A heading that is the
// first line that is not blank is not part of the text, nor is the one blank line after it
// (the form an export writes); any other text stays as it is.
TNoteParts SplitNote(std::string_view text, std::string_view fileName, size_t maxTitleBytes);

}  // namespace brindle
