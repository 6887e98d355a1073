// Topic entries ("name : title") and post names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

// The post name of an entry: the entry trimmed, up to its first blank, trimmed. The view
// lies in `entry`; TopicPostName copies it.
std::string_view TopicPostNameView(std::string_view entry);
std::string TopicPostName(std::string_view entry);
// The title of an entry: the entry trimmed, after its first ":", trimmed; the whole trimmed
// entry when it holds no ":". The view lies in `entry`; TopicTitle copies it.
std::string_view TopicTitleView(std::string_view entry);
std::string TopicTitle(std::string_view entry);
// name + " : " + title, made one plain line (PlainLine: a line break, byte 26, NUL, ESC or
// any other control byte becomes a blank, so a title never adds an entry, ends the index nor
// reaches a terminal as a command) and trimmed, as Index.txt gives the entry back ("C_000002
// :" for an empty title). Every entry the post store writes is made here.
std::string MakeTopicEntry(std::string_view name, std::string_view title);
// `title` as MakeTopicEntry lists it (TopicTitle of its entry): what a title from outside is
// compared as before it is listed.
std::string PlainTitle(std::string_view title);

// The title a post's text gives when nothing else names it, as a new post from the clipboard
// gets it: its first line (line breaks at the start skipped), trimmed, cut to `maxBytes` at a
// character's end.
std::string FirstLineTitle(std::string_view text, size_t maxBytes);

// Whether `name` is listed back as itself from its entry (no blank nor ":" in it, and it can
// name a post file): a file of another name is never listed.
bool IsListableName(std::string_view name);

// A name of at most 4 characters is the older number form: "tip_" + the name padded with
// zeros to 4 digits. Longer names are returned unchanged.
std::string ExpandOldPostName(std::string_view name);

// The last component of `path` ("/" or "\" separated) up to its first "."; empty for "".
std::string PostNameOf(std::string_view path);

// True when `a` and `b` are the same post name (ASCII case ignored, whole names).
bool SamePostName(std::string_view a, std::string_view b);

}  // namespace brindle
