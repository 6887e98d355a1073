// A CherryTree document (".ctb", an SQLite database, opened read-only): each node of its
// tree is a note titled with the node's name. A node's text is its rich text as plain text
// (the text of its "rich_text" elements) or, for a plain-text or code node, the text as it is;
// its code boxes become fenced blocks ("```syntax") and its pictures files linked from the
// note, each at the character offset the document gives it (every earlier object counting as
// one character, as the document counts them).
#pragma once

#include <string>

#include "notes/notes_tree.h"

namespace brindle {

class TMarkdownTree;

// Whether `path` names a CherryTree document (a file ending in ".ctb").
bool IsCherryTreeFile(const std::string& path);

// Writes the nodes of the document into `tree`: a node's children go into the folder of its
// name, or, with `nestedTitles`, all into the root titled "Parent / Child". Returns the number
// of nodes written; -1, told to `skip`, when the file is no readable document.
int ConvertCherryTree(const std::string& path, TMarkdownTree& tree, bool nestedTitles,
                      const TSkipNote& skip);

// The plain text of CherryTree's rich text XML ("<node><rich_text>...</rich_text></node>"):
// the elements' texts joined, the five XML entities and character references decoded.
std::string RichTextAsPlain(const std::string& xml);

}  // namespace brindle
