// Importing a folder of notes another program wrote (plain text and Markdown files) as posts.
//
// Each note file becomes a post: its title by SplitNote, its text converted into the stored
// code page when it is valid UTF-8 (characters the code page cannot hold are asked about, once
// for the import, as the post window asks) and taken as stored bytes otherwise, with CR LF
// line ends. Links to local files ("![...](path)", "[...](path)") that stay inside the source
// are copied into the group's Attach/ folder and become attachment markers. Sub-folders
// become groups named after them ("Parent / Child"; an existing group of that name is used),
// or all notes go into the current group. Every post is written through the post store's
// TNewPosts batches, under the write lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/folder_import.h"

namespace brindle {

class TKnowledgeBase;

enum class TNotesTarget {
  IntoGroups,     // each sub-folder a group, the root's notes into the current group
  IntoThisGroup,  // every note into the current group
};

struct TNotesImportOptions {
  TNotesTarget Target = TNotesTarget::IntoGroups;
  bool SkipKnown = false;  // a note whose text the group holds already is skipped
};

struct TNotesImportCounts {
  bool Readable = true;  // false: the source could not be read, nothing was written
  bool Refused = false;  // the groups limit or a read-only group refused it before any write
  int Imported = 0;
  int Skipped = 0;
  int Attachments = 0;  // files copied into attachments folders
  bool Stopped = false;
};

// The import as the knowledge base's long operation: the log receives a line per note skipped
// (with why) and per link left as it is, then the summary; the progress and the status line
// count the notes. Nothing, with nothing done, while another long operation runs.
std::optional<TNotesImportCounts> ImportNotes(TKnowledgeBase& kb, const std::string& source,
                                              const TNotesImportOptions& options, TImportLog& log);

}  // namespace brindle
