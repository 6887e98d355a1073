// A Zim notebook (a folder holding "notebook.zim"): each page is a text file with a header of
// "Key: value" lines, a blank line, then its text in Zim's wiki form, which opens with the
// page heading ("====== Title ======") and the line "Created ..." Zim adds. A page "A.txt"
// keeps its sub-pages and the files it shows in the folder "A/". Pictures ("{{./a.png}}") and
// files ("[[./a.pdf]]" or "[[./a.pdf|label]]") of the page's folder become Markdown links, so
// that the import copies them as attachments.
#pragma once

#include <string>

#include "notes/notes_tree.h"

namespace brindle {

class TMarkdownTree;

// Whether `folder` (ending in "/") is a Zim notebook.
bool IsZimNotebook(const std::string& folder);

// Writes the pages of the notebook `folder` into `tree`: a page's sub-pages go into the folder
// of its name, or, with `nestedTitles`, all into the root with titles "Parent / Child".
// Pages too large are told to `skip`. Returns the number of pages written.
int ConvertZimNotebook(const std::string& folder, TMarkdownTree& tree, bool nestedTitles,
                       const TSkipNote& skip);

}  // namespace brindle
