#include "import/folder_import.h"

#include <dirent.h>
#include <sys/stat.h>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "import/source_folder.h"
#include "util/files.h"
#include "util/post_files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The post file name a source line names: the part before its first ":", trimmed, padded
// with zeros to 4 characters, with "tip_" in front when still shorter than 8.
std::string SourcePostName(const std::string& line) {
  std::string name = ZeroPad(Trim(CopyBefore(line, ':')), 4);
  if (name.size() < 8)
    name = "tip_" + name;
  return name;
}

// The file a line names by its own name, the part before its first ":" trimmed ("tip_1 :
// ..." names tip_1.txt, "README : ..." README.txt); "" when that is no post file name, or is
// the source's own index.
std::string OwnPostFile(const std::string& line) {
  const std::string file = PostFilePath("", Trim(CopyBefore(line, ':')));
  return PostNameOfFile(file).empty() ? std::string() : file;
}

// The path of the regular file `file` of `source`; "" when there is none.
std::string RegularFileIn(const TSourceFolder& source, const std::string& file) {
  return file.empty() ? std::string() : source.FindRegularFile(file);
}

// Posts imported under one hold of the write lock: other writers wait for at most one batch.
constexpr size_t kBatchPosts = 200;

// What the import does with one line of the source index.
struct TLinePlan {
  size_t line = 0;
  std::string title;     // as the list will hold it
  std::string file;      // the source's post file name
  std::string from;      // the source file found; empty: none
  bool ownName = false;  // `from` is the file of the line's own name, not of the naming rule
  bool listed = false;   // the title is listed already
  int post = -1;         // the index of its post among the batch's planned posts
};

// The titles listed (TitleInTopicList), those the import adds included: views into copies
// kept in a few large blocks, one per load of the list, so that taking a large list costs no
// allocation per title.
class TListedTitles {
 public:
  // Takes the titles of `entries`, keeping those taken before.
  void TakeFrom(const TTopicEntries& entries) {
    size_t bytes = 0;
    for (const std::string_view entry : entries)
      bytes += TopicTitleView(entry).size();
    std::string& block = blocks_.emplace_back();
    block.reserve(bytes);
    for (const std::string_view entry : entries)
      block += TopicTitleView(entry);
    titles_.reserve(titles_.size() + static_cast<size_t>(entries.Count()));
    size_t at = 0;
    for (const std::string_view entry : entries) {
      const size_t size = TopicTitleView(entry).size();
      titles_.insert(std::string_view(block).substr(at, size));
      at += size;
    }
  }
  bool Contains(std::string_view title) const { return titles_.contains(title); }
  void Add(const std::string& title) {
    if (!Contains(title))
      titles_.insert(blocks_.emplace_back(title));
  }

 private:
  std::deque<std::string> blocks_;  // never changed once filled: the views stay valid
  std::unordered_set<std::string_view> titles_;
};

}  // namespace

std::string ImportSourceFolder(const std::string& folderText) {
  return WithTrailingSlash(Trim(folderText));
}

bool MayImportInto(TKnowledgeBase& kb) {
  if (!kb.Catalogue.IsReadOnlyGroup())
    return true;
  kb.FrontEnd().ShowInfo(
      kb.FrontEnd().TrFormat("Cannot import to this group {%s}!", {kb.Catalogue.GroupName()}));
  return false;
}

std::vector<std::string> SplitSourceLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

bool TitleInTopicList(const TTopicList& topics, const std::string& title) {
  return topics.HasTitle(title);
}

TImportCounts ImportPosts(TKnowledgeBase& kb, const std::string& sourceFolder,
                          const std::vector<std::string>& sourceLines, TImportLog& log) {
  TImportCounts counts;
  const TFrontEnd& frontEnd = kb.FrontEnd();
  const TSourceFolder source(ImportSourceFolder(sourceFolder));
  if (source.Find("index.txt").empty()) {
    log.Add(frontEnd.Tr("Index.txt not found, Import failed."));
    counts.indexFound = false;
    return counts;
  }
  log.Clear();
  log.Add(frontEnd.Tr("Successfully imported:"));
  log.Add("-----------------------");

  TTopicList& topics = kb.TopicList;
  TListedTitles titles;
  TPostNamer names(topics);
  const std::string lineCount = std::to_string(sourceLines.size());
  bool firstBatch = true;
  size_t i = 0;
  while (i < sourceLines.size()) {
    // One batch: the list catches up with what other writers left in Index.txt, the next
    // kBatchPosts posts to import are named, then copied and listed one by one.
    const TWriteLock lock = kb.LockForWriting();
    const bool reread = topics.CatchUp();
    if (firstBatch || reread)
      titles.TakeFrom(topics.Entries());
    std::vector<TLinePlan> plans;
    std::vector<TNewPost> planned;
    std::unordered_set<std::string> plannedTitles;
    for (; i < sourceLines.size() && planned.size() < kBatchPosts; ++i) {
      const std::string& line = sourceLines[i];
      TLinePlan plan;
      plan.line = i;
      plan.title = PlainTitle(CopyAfter(line, ':'));
      plan.file = PostFilePath("", SourcePostName(line));
      plan.listed = titles.Contains(plan.title) || plannedTitles.contains(plan.title);
      if (!plan.listed) {
        plan.from = RegularFileIn(source, plan.file);
        // The rule pads short names ("tip_1" becomes "tip_tip_1"): a file of the line's own
        // name is taken when the rule's is not there.
        if (plan.from.empty()) {
          const std::string own = OwnPostFile(line);
          plan.from = own == plan.file ? std::string() : RegularFileIn(source, own);
          plan.ownName = !plan.from.empty();
          if (plan.ownName)
            plan.file = own;
        }
      }
      if (!plan.listed && !plan.from.empty()) {
        plan.post = static_cast<int>(planned.size());
        planned.push_back({names.Next(), plan.title});
        plannedTitles.insert(plan.title);
      }
      plans.push_back(std::move(plan));
    }
    std::optional<TPostStore::TNewPosts> batch;
    for (const TLinePlan& plan : plans) {
      const std::string& line = sourceLines[plan.line];
      if (plan.listed) {
        log.Add(CopyBefore(line, ':') + " " +
                frontEnd.Tr("Ignored: the group has a post of this title."));
        ++counts.ignored;
        continue;
      }
      if (plan.post < 0) {
        log.Add(CopyBefore(line, ':') + " " + frontEnd.Tr("Failed: no such file."));
        ++counts.ignored;
        ++counts.failed;
        continue;
      }
      if (!batch)
        batch.emplace(kb.Posts(), lock, kb.Catalogue.GroupFolder(), planned, firstBatch || reread);
      const bool copied = batch->Add(
          static_cast<size_t>(plan.post),
          [&plan](const std::string& target) { return CopyRegularFile(plan.from, target, true); });
      if (!copied) {
        log.Add(frontEnd.Tr("Copy file failed: ") + plan.file);
        ++counts.failed;
        continue;
      }
      ++counts.imported;
      titles.Add(plan.title);
      log.Add(plan.ownName ? frontEnd.TrFormat("%s (from the file %s)", {line, plan.file}) : line);
      kb.Operations().SetProgress(static_cast<int64_t>(plan.line) + 1,
                                  static_cast<int64_t>(sourceLines.size()));
      kb.FrontEnd().SetStatus(std::to_string(plan.line + 1) + "/" + lineCount);
      kb.FrontEnd().ProcessPendingEvents();
      // Every post copied so far is listed: stopping here loses nothing.
      if (kb.Operations().StopRequested()) {
        counts.stopped = true;
        break;
      }
    }
    firstBatch = false;
    if (counts.stopped)
      break;
  }
  {
    // The batches knew the folder listed by their own writes alone: taking the lock now
    // reads it once more, and lists what another program put there meanwhile.
    kb.Posts().ForgetListedLook();
    const TWriteLock lock = kb.LockForWriting();
    kb.Posts().SaveIndex(lock, kb.Catalogue.GroupFolder());
  }

  log.Add("");
  if (counts.stopped)
    log.Add(frontEnd.Tr("User stopped."));
  log.Add(frontEnd.Tr("Import finished!"));
  log.Add(std::to_string(counts.ignored) + " " + frontEnd.Tr("files ignored!"));
  log.Add(std::to_string(counts.imported) + " " + frontEnd.Tr("files imported successfully!!"));
  return counts;
}

int CopyAttachments(TKnowledgeBase& kb, const std::string& sourceFolder, TImportLog& log) {
  const std::string target = kb.Catalogue.GroupFolder() + "Attach/";
  if (!FolderExists(target) && ::mkdir(target.c_str(), 0755) != 0) {
    throw std::runtime_error("Cannot create " + target);
  }
  int reported = 0;
  const std::string attach = TSourceFolder(ImportSourceFolder(sourceFolder)).Find("Attach");
  if (!attach.empty()) {
    const std::string folder = attach + "/";
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    while (dir) {
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr)
        break;
      ++reported;
      const std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      const std::string from = folder + name;
      const std::string to = target + name;
      if (IsRegularFile(from) && !PathExists(to))
        CopyRegularFile(from, to, false);
    }
  }
  log.Add("");
  log.Add(kb.FrontEnd().Tr("Attachment file copy completed."));
  log.Add(kb.FrontEnd().TrFormat("Total: %d .", {std::to_string(reported)}));
  log.Add("");
  return reported;
}

std::optional<TImportCounts> ImportNow(TKnowledgeBase& kb, const std::string& sourceFolder,
                                       const std::vector<std::string>& sourceLines,
                                       TImportLog& log) {
  std::optional<TImportCounts> counts;
  kb.Operations().Run(TOperationKind::Import, [&] {
    counts = ImportPosts(kb, sourceFolder, sourceLines, log);
    if (!counts->indexFound || counts->stopped)
      return;
    CopyAttachments(kb, sourceFolder, log);
    kb.TopicList.RefreshTopicView(true);
  });
  return counts;
}

}  // namespace brindle
