// Importing posts from a folder into the current group ("Import now" of the import window).
//
// The source folder holds post files and an index.txt listing them ("name : title" lines);
// an optional Attach/ subfolder holds attachments. Every listed post whose title the group
// does not have yet is copied under a new post name and entered into the topic list; the
// attachments are copied after the posts, never replacing a file. The log receives what
// happened, line by line, as the import window shows it.
//
// A line's file is the one its naming rule gives; when that file is not there but the file of
// the line's own name is ("tip_1 : ..." with tip_1.txt), that one is imported, and its log
// line names it. File names in the source folder are looked up without regard to letter case. A
// listed name that would reach outside the source folder ("/", "\" or "..") is treated as missing:
// the folder may come from someone else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class TKnowledgeBase;
class TTopicList;

// The import window's log (its right-hand text area).
class TImportLog {
 public:
  virtual ~TImportLog() = default;
  virtual void Clear() = 0;
  virtual void Add(const std::string& line) = 0;
};

// A log kept as lines (brindle-cli, tests).
class TImportLogLines : public TImportLog {
 public:
  void Clear() override { Lines.clear(); }
  void Add(const std::string& line) override { Lines.push_back(line); }
  std::vector<std::string> Lines;
};

struct TImportCounts {
  bool indexFound = true;  // false: the source has no index.txt and nothing was imported
  int ignored = 0;  // listed posts not imported: their title is listed, or their file missing
  int failed = 0;   // listed posts whose file is missing or could not be copied
  int imported = 0;
  bool stopped = false;  // Stop (or the program's end) came before the last post
};

// The import window's folder text (or brindle-cli's argument) as the source folder path:
// trimmed, "\" separators made "/", ending in "/". Empty text gives "".
std::string ImportSourceFolder(const std::string& folderText);

// The "Import" command's refusal of a parked group, shown before the import window opens.
inline constexpr const char* kParkedGroupImportRefusal = "Can not import post to parked group!";

// The import window refuses a read-only current group: false after the message
// "Cannot import to this group {name}!".
bool MayImportInto(TKnowledgeBase& kb);

// The lines of a source index text as the import window's list shows them: CR LF, LF and
// CR each end a line; a final line break adds no empty line.
std::vector<std::string> SplitSourceLines(std::string_view text);

// Whether some entry of the topic list has exactly this title (the part after its first
// ":", trimmed; letter case counts).
bool TitleInTopicList(const TTopicList& topics, const std::string& title);

// Imports the posts that `sourceLines` (the edited lines of index.txt) list from
// `sourceFolder` (ImportSourceFolder) into the current group, in batches of posts, each
// under the write lock over the list as Index.txt holds it then. Before the first post is
// copied, Index.txt is written whole (in the current form, keeping a read-only file
// read-only); then each imported entry is added to the topic list and appended to Index.txt
// at once, so an interruption loses nothing already copied; Index.txt is written whole at
// the end. Stop (TOperationRunner::StopRequested), looked at after each post, ends the run
// there. Names continue after the last one given in this run (TPostNamer). Throws the
// topic list's write error when Index.txt cannot be written; the post being imported is
// then not copied (or its copy removed).
TImportCounts ImportPosts(TKnowledgeBase& kb, const std::string& sourceFolder,
                          const std::vector<std::string>& sourceLines, TImportLog& log);

// Copies the files of the source's Attach/ folder that the group's Attach/ folder does not
// have yet. Returns the number of entries the folder listing reported ("." and ".." and
// subfolders included). Throws std::runtime_error "Cannot create " + folder when the group's
// Attach/ folder is missing and cannot be created.
int CopyAttachments(TKnowledgeBase& kb, const std::string& sourceFolder, TImportLog& log);

// "Import now", as the knowledge base's long operation: ImportPosts, CopyAttachments, then the
// whole topic list is shown; the counts of ImportPosts. A source without index.txt is not an
// import source: its attachments are not copied either; nor are they after Stop. Nothing,
// with nothing done, while another long operation runs.
std::optional<TImportCounts> ImportNow(TKnowledgeBase& kb, const std::string& sourceFolder,
                                       const std::vector<std::string>& sourceLines,
                                       TImportLog& log);

}  // namespace brindle
