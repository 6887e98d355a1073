// Exporting groups to files other programs read: Markdown, HTML or plain text, a folder per
// group. Nothing in the knowledge base changes; parked groups are read from their library.
//
// Markdown: a file per post named from its title (export_names.h), UTF-8, the title as the
// first heading, a blank line, then the text as it is stored (CR LF, fenced blocks kept);
// attachments are copied into the group's "attachments" folder and each marker becomes a
// Markdown picture or link to its copy. HTML: the same folders with an index.html listing the
// titles in the list's order (newest first) and a page per post, the text escaped in a <pre>,
// markers as pictures and links to the copies; a top index.html lists the groups. Text: the
// stored text in UTF-8, a file per post.
#pragma once

#include <optional>
#include <string>

#include "import/folder_import.h"

namespace brindle {

class TKnowledgeBase;

enum class TExportFormat { Markdown, Html, Text };

// The format named "markdown", "html" or "text"; nullopt for any other.
std::optional<TExportFormat> ExportFormatNamed(const std::string& name);

struct TExportOptions {
  TExportFormat Format = TExportFormat::Markdown;
  bool AllGroups = false;  // false: the current group
};

struct TExportCounts {
  bool Refused = false;  // the destination is not an empty or new folder: nothing written
  int Groups = 0;
  int Posts = 0;
  int Attachments = 0;
  int Missing = 0;  // listed posts whose text could not be read (named in the log)
  bool Stopped = false;
};

// The export as the knowledge base's long operation, into `destination`, which must be a new
// or empty folder. The log names each post that could not be read and ends in a summary.
// Throws EFileError when a file cannot be written. Nothing while another long operation runs.
std::optional<TExportCounts> ExportGroups(TKnowledgeBase& kb, const std::string& destination,
                                          const TExportOptions& options, TImportLog& log);

}  // namespace brindle
