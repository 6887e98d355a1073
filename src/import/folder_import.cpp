#include "import/folder_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "catalogue/knowledge_base.h"
#include "catalogue/post_writes.h"
#include "catalogue/topic_entry.h"
#include "import/source_folder.h"
#include "util/files.h"
#include "util/strtools.h"
#include "util/unique_fd.h"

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

// Posts imported under one hold of the write lock: other writers wait for at most one batch.
constexpr int kBatchPosts = 200;

// Appends entries to the group's Index.txt, one line each, as they are added to the list,
// during one batch (while the write lock is held). Index.txt is read sorted whatever the
// order of its lines, so the appended file lists what the list in memory holds.
class TIndexAppender {
 public:
  TIndexAppender(TTopicList& topics, const TWriteLock& lock) : topics_(topics), lock_(lock) {}
  // The file holds what was appended.
  ~TIndexAppender() {
    if (fd_)
      topics_.IndexFileWritten();
  }
  TIndexAppender(const TIndexAppender&) = delete;
  TIndexAppender& operator=(const TIndexAppender&) = delete;

  // Called before the batch's first post is copied: writes the whole list once, when
  // `rewrite` (the first batch, or one after another writer changed the file), as every
  // save of the list does (a read-only index stays read-only; an index of the older
  // number-only form is rewritten in the form the appended lines have), then opens the file
  // for appending. Throws the list's write error.
  void Prepare(bool rewrite) {
    if (fd_)
      return;
    if (rewrite)
      topics_.SaveTopicIndex(lock_);
    const std::string path = topics_.IndexFile();
    // A read-only index is made writable only while it is opened.
    const int mode = ResetFileAttr(path);
    fd_ = std::make_unique<TUniqueFd>(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const int error = errno;
    SetFileAttr(path, mode);
    if (!fd_->Valid())
      Fail(error);
  }

  // A line that cannot be written whole is cut off again, so the index never names a post
  // by part of a line.
  void Append(const std::string& entry) {
    const off_t before = ::lseek(fd_->Get(), 0, SEEK_END);
    const std::string bytes = entry + "\r\n";
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t put = ::write(fd_->Get(), bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR)
        continue;
      if (put <= 0) {
        const int error = put < 0 ? errno : ENOSPC;
        // Best effort: if even the cut fails, the error below still names the index.
        [[maybe_unused]] const int cut = before < 0 ? -1 : ::ftruncate(fd_->Get(), before);
        Fail(error);
      }
      done += static_cast<size_t>(put);
    }
  }

 private:
  [[noreturn]] void Fail(int error) const {
    throw EFileError("Writing file error!", topics_.IndexFile(), error);
  }

  TTopicList& topics_;
  const TWriteLock& lock_;
  std::unique_ptr<TUniqueFd> fd_;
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
  // The titles of the list, those this import adds included (TitleInTopicList, indexed).
  std::unordered_set<std::string> titles;
  const auto takeListedTitles = [&] {
    for (int i = 0; i < topics.Entries().Count(); ++i)
      titles.insert(TopicTitle(topics.Entries().Get(i)));
  };
  TPostNamer names(topics);
  TPostWrites written(kb, kb.Catalogue.GroupFolder());
  const std::string lineCount = std::to_string(sourceLines.size());
  bool firstBatch = true;
  size_t i = 0;
  while (i < sourceLines.size()) {
    // One batch: the list catches up with what other writers left in Index.txt, then up to
    // kBatchPosts posts are copied and appended.
    const TWriteLock lock = kb.LockForWriting();
    const bool reread = topics.CatchUp();
    if (firstBatch || reread)
      takeListedTitles();
    TIndexAppender index(topics, lock);
    for (int imported = 0; i < sourceLines.size() && imported < kBatchPosts; ++i) {
      const std::string& line = sourceLines[i];
      // The title as the list will hold it, so that a listed title is recognised.
      const std::string title = Trim(ListLine(CopyAfter(line, ':')));
      const std::string file = SourcePostName(line) + ".txt";
      if (titles.contains(title)) {
        ++counts.ignored;
        continue;
      }
      const std::string from = source.Find(file);
      if (from.empty() || !IsRegularFile(from)) {
        log.Add(CopyBefore(line, ':') + " " + frontEnd.Tr("Failed: no such file."));
        ++counts.ignored;
        ++counts.failed;
        continue;
      }
      index.Prepare(firstBatch || reread);
      const std::string newName = names.Next();
      const std::string target = kb.Catalogue.GroupFolder() + newName + ".txt";
      if (!CopyRegularFile(from, target, true)) {
        log.Add(frontEnd.Tr("Copy file failed: ") + file);
        ++counts.failed;
        continue;
      }
      const std::string entry = MakeTopicEntry(newName, title);
      try {
        index.Append(entry);
      } catch (...) {
        // Not listed, so not imported: no file is left that no entry names.
        ::unlink(target.c_str());
        throw;
      }
      ++counts.imported;
      ++imported;
      written.Add(newName);
      topics.AddImportedEntry(entry);
      titles.insert(title);
      log.Add(line);
      kb.Operations().SetProgress(static_cast<int64_t>(i) + 1,
                                  static_cast<int64_t>(sourceLines.size()));
      kb.FrontEnd().SetStatus(std::to_string(i + 1) + "/" + lineCount);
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
    const TWriteLock lock = kb.LockForWriting();
    topics.CatchUp();
    topics.SaveTopicIndex(lock);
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
