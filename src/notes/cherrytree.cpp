/*
 * Loads a CherryTree database into memory, then writes its nodes out as Markdown notes.
 * ConvertCherryTree opens the database and drives one TCherryRun: Read fills the maps of nodes,
 * children and anchored objects, and Write walks down from the roots, parent before child, handing
 * each note to the TMarkdownTree. TextOf builds a note's text through RichTextAsPlain and splices
 * the objects in. Write uses what Read collected and runs only after it succeeded, so a refused
 * document leaves the tree untouched.
 */
#include "notes/cherrytree.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "notes/markdown_tree.h"
#include "notes/note_text.h"
#include "notes/notes_tree.h"
#include "util/strtools.h"

namespace brindle {
namespace {

using TDatabase = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using TStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// Zero, surrogates and values past 0x10ffff become U+FFFD; this also catches an overflowing
// reference, for which strtoul returns ULONG_MAX. Example: 0x20ac takes the three-byte branch and
// gives e2 82 ac.
void AppendUtf8(std::string& out, unsigned long code) {
  if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
    code = 0xfffd;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// One pass over the text, so decoded output is not decoded again: "&amp;lt;" gives "&lt;", not
// "<". Whatever is not a known entity keeps its "&", and scanning goes on with the next character.
std::string DecodeEntities(std::string_view text) {
  static const std::map<std::string, std::string, std::less<>> kNamed = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    const size_t semicolon = text[at] == '&' ? text.find(';', at) : std::string_view::npos;
    // At most 9 characters may stand between "&" and ";", so a bare "&" in prose is not paired
    // with a distant semicolon.
    if (semicolon == std::string_view::npos || semicolon - at > 10) {
      out += text[at];
      continue;
    }
    const std::string_view name = text.substr(at + 1, semicolon - at - 1);
    if (name.starts_with("#")) {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      const std::string digits(name.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // strtoul stops at the first character that is no digit, so "&#12z;" leaves `end` short of
      // the terminator and stays literal, as does "&#;".
      if (digits.empty() || *end != '\0') {
        out += text[at];
        continue;
      }
      AppendUtf8(out, code);
    } else if (const auto found = kNamed.find(name); found != kNamed.end()) {
      out += found->second;
    } else {
      out += text[at];
      continue;
    }
    // Jumps to the semicolon; the loop's increment then steps past it.
    at = semicolon;
  }
  return out;
}

// The byte position of the `chars`th UTF-8 character of `text` (its end when shorter).
size_t Utf8Position(const std::string& text, size_t chars) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < chars; ++n) {
    // Steps over the lead byte, then over its continuation bytes (10xxxxxx), so the result never
    // falls inside a character of valid UTF-8.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
      ++at;
  }
  return at;
}

// An SQL NULL becomes an empty string. The length is asked for after the text, since
// sqlite3_column_text may convert the value and so change its byte count.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text == nullptr
             ? std::string()
             : std::string(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

struct TNode {
  std::string Name;
  std::string Text;
  bool Rich = false;
  std::vector<int64_t> Children;  // by sequence
};

// An object anchored in a node's text.
struct TObject {
  // Counted in characters, not bytes, with each earlier object of the node counting as one.
  int64_t Offset = 0;
  std::string Code;  // a code box's text, or
  std::string Syntax;
  // A non-empty Picture or FileName makes TextOf treat the object as a picture; a code box leaves
  // both empty.
  std::string Picture;  // a picture's bytes
  std::string FileName;
};

class TCherryRun {
 public:
  TCherryRun(sqlite3* db, TMarkdownTree& tree, bool nestedTitles)
      : db_(db), tree_(tree), nestedTitles_(nestedTitles) {}

  // False when the tables are not those of a CherryTree document.
  bool Read() {
    // Nodes are loaded before the children rows, which are checked against nodes_.
    bool ok =
        Query("SELECT node_id, name, txt, syntax, is_richtxt FROM node", [&](sqlite3_stmt* s) {
          TNode& node = nodes_[sqlite3_column_int64(s, 0)];
          node.Name = ColumnText(s, 1);
          node.Text = ColumnText(s, 2);
          node.Rich = ColumnText(s, 3) == "custom-colors" || (sqlite3_column_int64(s, 4) & 1) != 0;
        });
    ok = ok && Query("SELECT node_id, father_id FROM children ORDER BY father_id, sequence",
                     [&](sqlite3_stmt* s) {
                       const int64_t node = sqlite3_column_int64(s, 0);
                       const int64_t father = sqlite3_column_int64(s, 1);
                       // Father 0 means top level. Rows for an unknown node, or for a node that is
                       // its own father, are dropped.
                       if (nodes_.contains(node) && node != father)
                         (father == 0 ? roots_ : nodes_[father].Children).push_back(node);
                     });
    // Documents without code boxes or pictures may lack these tables' rows, never the tables.
    Query("SELECT node_id, offset, txt, syntax FROM codebox ORDER BY node_id, offset",
          [&](sqlite3_stmt* s) {
            objects_[sqlite3_column_int64(s, 0)].push_back(
                {sqlite3_column_int64(s, 1), ColumnText(s, 2), ColumnText(s, 3), {}, {}});
          });
    Query("SELECT node_id, offset, png, filename FROM image ORDER BY node_id, offset",
          [&](sqlite3_stmt* s) {
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(s, 2));
            // SQLite returns a null pointer for an empty blob as well as for NULL, and std::string
            // must not be built from a null pointer.
            std::string bytes(blob == nullptr ? "" : blob,
                              static_cast<size_t>(sqlite3_column_bytes(s, 2)));
            objects_[sqlite3_column_int64(s, 0)].push_back(
                {sqlite3_column_int64(s, 1), {}, {}, std::move(bytes), ColumnText(s, 3)});
          });
    // Only the node and children queries decide the result; when a code box or picture query
    // fails, the notes are still written, with the objects read so far.
    return ok;
  }

  int Write() {
    for (const int64_t root : roots_)
      WriteNode(root, {}, 0);
    return written_;
  }

 private:
  bool Query(const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* raw = nullptr;
    // A missing table or column fails here, and `raw` stays null, so there is nothing to finalize.
    if (sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK)
      return false;
    // Finalized before Query returns, because sqlite3_close refuses to close a connection that
    // still has open statements.
    const TStatement statement(raw, sqlite3_finalize);
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(raw)) == SQLITE_ROW)
      row(raw);
    return status == SQLITE_DONE;
  }

  // `parts` holds the names of the ancestors, without the node's own; a root has none and depth 0.
  void WriteNode(int64_t id, const std::vector<std::string>& parts, int depth) {
    // Each id is written at most once, so a node listed under two fathers appears only where the
    // walk meets it first. A node below kMaxNoteDepth is left out together with its children.
    if (!visited_.insert(id).second || depth > kMaxNoteDepth)
      return;  // a loop in a hostile tree
    // The reference outlives the recursion below because std::map does not move its elements when
    // others are inserted.
    const TNode& node = nodes_[id];
    const std::string folder = tree_.Folder(nestedTitles_ ? std::vector<std::string>() : parts);
    std::string title;
    // Example: parts "A" and "B" with node "C" give the title "A / B / C". The file is still named
    // from "C" alone.
    if (nestedTitles_) {
      for (const std::string& part : parts)
        title += part + " / ";
    }
    title += node.Name;
    // TextOf runs before AddNote is entered, so the note's pictures are written, and their names
    // taken, before the note's own.
    tree_.AddNote(folder, node.Name, title, WithCrLf(TextOf(id, node, folder)));
    ++written_;
    std::vector<std::string> inner = parts;
    inner.push_back(node.Name);
    for (const int64_t child : node.Children)
      WriteNode(child, inner, depth + 1);
  }

  std::string TextOf(int64_t id, const TNode& node, const std::string& folder) {
    std::string text = node.Rich ? RichTextAsPlain(node.Text) : node.Text;
    const auto found = objects_.find(id);
    if (found == objects_.end())
      return text;
    std::vector<TObject> objects = found->second;
    // Read appends code boxes first and pictures after them, so the two kinds must be merged by
    // offset. Being stable, the sort keeps a code box ahead of a picture at the same offset.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const TObject& a, const TObject& b) { return a.Offset < b.Offset; });
    // Inserted from the last, so that the earlier offsets still hold.
    for (size_t i = objects.size(); i-- > 0;) {
      const TObject& object = objects[i];
      // Object i has i objects before it, each counted as one character but not yet in `text`.
      // Example: in "abcdef", offsets 2 and 5 become 2 and 4, so the second object goes before "e"
      // and the first before "c". A negative result becomes 0.
      const int64_t chars = std::max<int64_t>(0, object.Offset - static_cast<int64_t>(i));
      const size_t at = Utf8Position(text, static_cast<size_t>(chars));
      std::string piece;
      if (!object.Picture.empty() || !object.FileName.empty()) {
        const std::string name = object.FileName.empty() ? "picture.png" : object.FileName;
        piece = "![" + name + "](" + tree_.AddFile(folder, name, object.Picture) + ")";
      } else {
        // The fence needs a line of its own at both ends, hence the leading newline and the one
        // added when the code does not end in one.
        piece = "\n```" + object.Syntax + "\n" + object.Code +
                (object.Code.ends_with("\n") ? "" : "\n") + "```\n";
      }
      text.insert(at, piece);
    }
    return text;
  }

  sqlite3* db_;
  TMarkdownTree& tree_;
  const bool nestedTitles_;
  std::map<int64_t, TNode> nodes_;
  std::vector<int64_t> roots_;
  std::map<int64_t, std::vector<TObject>> objects_;
  std::set<int64_t> visited_;
  int written_ = 0;
};

}  // namespace

// Letter case is ignored, and a path that is nothing but ".ctb" does not count.
bool IsCherryTreeFile(const std::string& path) {
  return path.size() > 4 && EqualNoCase(std::string_view(path).substr(path.size() - 4), ".ctb");
}

std::string RichTextAsPlain(const std::string& xml) {
  std::string text;
  // Matches the tag without its ">", so that elements with attributes are found too. Text outside
  // the elements is dropped.
  for (size_t at = xml.find("<rich_text"); at != std::string::npos;
       at = xml.find("<rich_text", at + 1)) {
    const size_t open = xml.find('>', at);
    if (open == std::string::npos)
      break;
    // Without this, the search for the closing tag would run on to the next element's and take
    // that element's opening tag as text.
    if (xml[open - 1] == '/')
      continue;  // an empty element
    const size_t close = xml.find("</rich_text>", open);
    if (close == std::string::npos)
      break;
    // Decoded only after the element is cut out, so an "&lt;" in the text cannot be mistaken for
    // markup.
    text += DecodeEntities(std::string_view(xml).substr(open + 1, close - open - 1));
    at = close;
  }
  return text;
}

int ConvertCherryTree(const std::string& path, TMarkdownTree& tree, bool nestedTitles,
                      const TSkipNote& skip) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Takes the handle before `opened` is checked: SQLite usually returns one even when opening
  // fails, and it must still be closed.
  const TDatabase db(raw, sqlite3_close);
  TCherryRun run(db.get(), tree, nestedTitles);
  if (opened != SQLITE_OK || !run.Read()) {
    skip(path, "not a CherryTree document that can be read");
    return -1;
  }
  return run.Write();
}

}  // namespace brindle
