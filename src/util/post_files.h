// Where a post's text lives: the file of its name and ".txt" in its group's folder. This is
// the one spelling of the rule; the post store (catalogue/post_store.h) and the readers of
// derived data below it (the search index, the folder watch) go through it.
#pragma once

#include <string>
#include <string_view>

namespace brindle {

// The extension of every post file.
inline constexpr std::string_view kPostFileExtension = ".txt";

// Whether `name` can name a post file inside a folder: not empty, not "." or "..", and free
// of "/" and NUL. A name read from a list another program wrote may be anything, and one
// that is not such a name never becomes a path.
bool IsPostFileName(std::string_view name);

// The post file of `name` in `folder` (ending in "/"); "" when `name` cannot name one.
std::string PostFilePath(std::string_view folder, std::string_view name);

// The post name of a folder entry that is a post file ("C_000001.txt" gives "C_000001");
// empty for any other entry, the group's topic index "Index.txt" (any letter case) among them.
std::string_view PostNameOfFile(std::string_view fileName);

}  // namespace brindle
