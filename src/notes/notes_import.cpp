/*
 * Brings a folder of notes, or another program's document turned into such a folder, into groups
 * as posts. ImportNotes runs one TNotesRun as a long operation: Run builds the tree, PlanGroups
 * assigns its folders to groups, MakeGroups finds or creates those, and ImportGroup fills them in
 * turn. Notes are read and converted by Prepare without the write lock and then written in batches
 * under it. Counts, progress and the stop flag are members, so a stop noticed in Progress ends the
 * loops of its callers. The plans point into the tree, which must live as long as they do.
 */
#include "notes/notes_import.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>

#include "catalogue/group_commands.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/post_operations.h"
#include "catalogue/topic_entry.h"
#include "import/source_folder.h"
#include "notes/cherrytree.h"
#include "notes/markdown_tree.h"
#include "notes/note_attachments.h"
#include "notes/note_links.h"
#include "notes/note_text.h"
#include "notes/notes_tree.h"
#include "notes/plain_file.h"
#include "notes/zim_notebook.h"
#include "posttext/attachments.h"
#include "util/codepage.h"
#include "util/files.h"
#include "util/kept_characters.h"
#include "util/md5.h"
#include "util/program_folder.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// Posts written under one hold of the write lock: other writers wait for at most one batch
// (some 50 ms).
constexpr size_t kBatchPosts = 1000;

// The folders of the tree that go into one group.
struct TGroupPlan {
  std::string Name;  // empty: the current group
  std::vector<const TNoteFolder*> Folders;
  int Number = 0;  // the group's number once it exists
};

// A note made ready to be written.
struct TReadyNote {
  std::string Title;
  std::string Text;
};

// A name from the file system (UTF-8 as a rule) in the code page, made one clean line.
std::string StoredName(const std::string& name) {
  return CleanNoteTitle(IsValidUtf8(name) ? FromUtf8(name) : name, 200);
}

std::string GroupNameOf(const std::vector<std::string>& parts) {
  std::string name;
  for (const std::string& part : parts)
    AppendSeparated(name, StoredName(part), " / ");
  return name;
}

// A new group's folder below the knowledge base folder: the folder names when they are plain
// ASCII, else "Notes"; made free with "-2", "-3" ...
std::string NewGroupFolder(const TGroupCatalogue& catalogue,
                           const std::vector<std::string>& parts) {
  // `parts` must not be empty, as the last "-" is taken off again below. {"Work", "2020 Q1"} gives
  // "Work-2020_Q1".
  std::string base;
  for (const std::string& part : parts) {
    for (const char c : part) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
      base += plain ? c : '_';
    }
    base += '-';
  }
  base.pop_back();
  // A name with no letter or digit left, such as one wholly in a non-Latin script, or "..", would
  // say nothing or point elsewhere, so "Notes" stands in.
  if (base.find_first_not_of("_-.") == std::string::npos)
    base = "Notes";
  // Free means unknown to the catalogue and absent on disk; with "Notes" in use, "Notes-2" is
  // tried next.
  for (int n = 1;; ++n) {
    const std::string folder = n == 1 ? base : base + "-" + std::to_string(n);
    // No group is named "\x01" (a name holds no control byte): only the folder is compared.
    if (!catalogue.GroupExists("\x01", folder) && !PathExists(ProgramPath(folder)))
      return folder;
  }
}

// The first match in number order wins; case and blanks around the stored name do not count. 0
// means no such group.
int GroupNumberNamed(const TGroupCatalogue& catalogue, const std::string& name) {
  for (int number = 1; number <= catalogue.GroupCount(); ++number) {
    if (EqualNoCase(Trim(catalogue.Group(number).Name), name))
      return number;
  }
  return 0;
}

// Serves one import: the counts, the progress and the answer about lost characters build up over
// Run and are not reset, so an import makes a new object.
class TNotesRun {
 public:
  TNotesRun(TKnowledgeBase& kb, std::string root, const TNotesImportOptions& options,
            TImportLog& log)
      : kb_(kb), frontEnd_(kb.FrontEnd()), root_(std::move(root)), options_(options), log_(log) {}

  TNotesImportCounts Run() {
    log_.Clear();
    // Another program's document is read as the tree of Markdown notes it makes.
    std::optional<TMarkdownTree> converted;
    const TSkipNote skip = [this](const std::string& what, const std::string& reason) {
      Skip(what, reason);
    };
    const bool nested = options_.Target == TNotesTarget::IntoThisGroup;
    const std::string file = WithoutTrailingSlash(root_);
    if (IsCherryTreeFile(file) && IsRegularFile(file)) {
      converted.emplace();
      if (ConvertCherryTree(file, *converted, nested, skip) < 0) {
        counts_.Readable = false;
        return counts_;
      }
      // From here the converted tree is read like any folder of notes. `converted` is declared
      // outside the branch so that it lives until Run ends, after the last note is read.
      root_ = converted->Root();
    } else if (IsZimNotebook(root_)) {
      converted.emplace();
      ConvertZimNotebook(root_, *converted, nested, skip);
      root_ = converted->Root();
    }
    const TNotesTree tree = ReadNotesTree(root_);
    if (!tree.Readable) {
      counts_.Readable = false;
      log_.Add(frontEnd_.TrFormat("The folder %s cannot be read: nothing was imported.", {root_}));
      return counts_;
    }
    for (const TSkippedNote& skipped : tree.Skipped)
      Skip(skipped.Relative, skipped.Reason);
    total_ = tree.NoteCount();
    std::vector<TGroupPlan> plans = PlanGroups(tree);
    // Remembered because ImportGroup changes the current group; it is selected again below while
    // the quiet guard still holds.
    const int original = kb_.Catalogue.CurrentGroup();
    {
      // The import goes from group to group: the status line tells each group's notes once,
      // not every selection and list change on the way.
      const TKnowledgeBase::TQuietGroupChanges quiet(kb_);
      if (MakeGroups(plans)) {
        for (TGroupPlan& plan : plans) {
          if (counts_.Stopped)
            break;
          ImportGroup(plan);
        }
      }
      if (kb_.Catalogue.CurrentGroup() != original)
        kb_.SelectGroupByNumber(original);
    }
    log_.Add("");
    if (counts_.Stopped)
      log_.Add(frontEnd_.Tr("User stopped."));
    log_.Add(frontEnd_.TrFormat("%d notes imported, %d skipped, %d attachments copied.",
                                {std::to_string(counts_.Imported), std::to_string(counts_.Skipped),
                                 std::to_string(counts_.Attachments)}));
    return counts_;
  }

 private:
  void Skip(const std::string& relative, const std::string& reason) {
    ++counts_.Skipped;
    log_.Add(StoredName(relative) + ": " + frontEnd_.Tr(reason));
  }

  std::vector<TGroupPlan> PlanGroups(const TNotesTree& tree) {
    // Starts with one nameless plan for the current group. It takes the folders with no Parts, or
    // every folder when all notes go into this group.
    std::vector<TGroupPlan> plans{{}};
    for (const TNoteFolder& folder : tree.Folders) {
      const std::string name =
          options_.Target == TNotesTarget::IntoThisGroup || folder.Parts.empty()
              ? std::string()
              : GroupNameOf(folder.Parts);
      // Folders whose names differ only in case share a plan, as GroupNumberNamed also ignores
      // case; two plans would otherwise lead to one group.
      auto plan = std::find_if(plans.begin(), plans.end(),
                               [&](const TGroupPlan& p) { return EqualNoCase(p.Name, name); });
      if (plan == plans.end()) {
        plans.push_back({name, {}, 0});
        plan = plans.end() - 1;
      }
      plan->Folders.push_back(&folder);
    }
    return plans;
  }

  // Finds or adds the groups of `plans`; false, after the message, when they do not fit or one
  // cannot be written to.
  bool MakeGroups(std::vector<TGroupPlan>& plans) {
    TGroupCatalogue& catalogue = kb_.Catalogue;
    {
      // The group list is read again under the lock, so that numbers and free places are counted
      // on its present state. The lock ends with this block, before any group is created.
      const TWriteLock lock = kb_.LockForWriting();
      catalogue.ReloadGroups(kb_.GroupsFile());
    }
    int missing = 0;
    for (TGroupPlan& plan : plans) {
      plan.Number =
          plan.Name.empty() ? catalogue.CurrentGroup() : GroupNumberNamed(catalogue, plan.Name);
      if (plan.Number == 0 && !plan.Folders.empty())
        ++missing;
    }
    // All missing groups are counted before the first is made, so a refusal creates none: with 97
    // groups of 100 there is room for 3, and 5 missing ones are refused.
    const int room = kMaxGroups - catalogue.GroupCount();
    if (missing > room) {
      counts_.Refused = true;
      const std::string refusal = frontEnd_.TrFormat(
          "These notes need %d new groups, but only %d more fit (at most 100): nothing was "
          "imported.",
          {std::to_string(missing), std::to_string(room)});
      log_.Add(refusal);
      frontEnd_.ShowError(refusal);
      return false;
    }
    for (TGroupPlan& plan : plans) {
      if (plan.Number != 0 || plan.Folders.empty())
        continue;
      const std::string folder = NewGroupFolder(catalogue, plan.Folders.front()->Parts);
      if (!CreateGroup(kb_, plan.Name, folder)) {
        counts_.Refused = true;
        return false;
      }
      // Counts on a new group being added last, which also keeps the numbers found above valid.
      plan.Number = catalogue.GroupCount();
    }
    return true;
  }

  void ImportGroup(const TGroupPlan& plan) {
    if (plan.Folders.empty())
      return;
    // Everything below works on the current group: its folder, its topic list and its posts. The
    // selection has to come before the read-only test and before the attachment folder is named.
    if (kb_.Catalogue.CurrentGroup() != plan.Number)
      kb_.SelectGroupByNumber(plan.Number);
    if (kb_.Catalogue.IsReadOnlyGroup()) {
      for (const TNoteFolder* folder : plan.Folders)
        for (const TNoteFile& note : folder->Notes)
          Skip(note.Relative, "the group is read-only");
      return;
    }
    const int importedBefore = counts_.Imported;
    TNoteAttachments attachments(root_, kb_.Catalogue.GroupFolder() + "Attach/");
    std::vector<std::pair<const TNoteFolder*, const TNoteFile*>> notes;
    for (const TNoteFolder* folder : plan.Folders)
      for (const TNoteFile& note : folder->Notes)
        notes.emplace_back(folder, &note);
    known_.clear();
    knownRead_ = false;
    TTopicList& topics = kb_.TopicList;
    TPostNamer names(topics);
    bool firstBatch = true;
    for (size_t i = 0; i < notes.size() && !counts_.Stopped;) {
      // Read and convert the next notes before the lock is taken: other writers wait only for
      // the writes.
      std::vector<std::pair<const TNoteFile*, TReadyNote>> ready;
      // Stop ends the reading: what was read is still written, so nothing read is lost.
      for (; i < notes.size() && ready.size() < kBatchPosts && !counts_.Stopped; ++i) {
        std::optional<TReadyNote> note = Prepare(*notes[i].first, *notes[i].second, attachments);
        if (note)
          ready.emplace_back(notes[i].second, std::move(*note));
        Progress();
      }
      if (ready.empty())
        continue;
      const TWriteLock lock = kb_.LockForWriting();
      // Posts other writers added since the last batch are taken in first, under the lock, so that
      // the names handed out next are drawn from the current list.
      const bool reread = topics.CatchUp();
      std::vector<TNewPost> planned;
      for (const auto& [file, note] : ready)
        planned.push_back({names.Next(), note.Title});
      // `planned` and `ready` run in the same order, so n names the same note in both. The batch
      // is declared after the lock and is therefore destroyed before it, still under the lock.
      TPostStore::TNewPosts batch(kb_.Posts(), lock, kb_.Catalogue.GroupFolder(), planned,
                                  firstBatch || reread);
      firstBatch = false;
      for (size_t n = 0; n < ready.size(); ++n) {
        const std::string& text = ready[n].second.Text;
        // Written in the knowledge base folder, then moved into the group's large folder.
        const std::string scratch = ProgramPath("");
        if (batch.Add(n,
                      [&](const std::string& path) { return WritePlainFile(path, text, scratch); }))
          ++counts_.Imported;
        else
          Skip(ready[n].first->Relative, "could not be written");
      }
      frontEnd_.ProcessPendingEvents();
      if (kb_.Operations().StopRequested())
        counts_.Stopped = true;
    }
    counts_.Attachments += attachments.Copied();
    {
      // Once per group, after its last batch, and after a stop too, since the loop above just
      // ends.
      const TWriteLock lock = kb_.LockForWriting();
      kb_.Posts().SaveIndex(lock, kb_.Catalogue.GroupFolder());
    }
    frontEnd_.SetStatus(frontEnd_.TrFormat(
        "%d notes imported into the group %s.",
        {std::to_string(counts_.Imported - importedBefore), kb_.Catalogue.GroupName()}));
  }

  void Progress() {
    ++done_;
    kb_.Operations().SetProgress(static_cast<int64_t>(done_), static_cast<int64_t>(total_));
    // Every 64 notes and at the last one. Stopped is tested by the loops in ImportGroup and by the
    // one over the plans in Run.
    if (done_ % 64 == 0 || done_ == total_) {
      frontEnd_.SetStatus(std::to_string(done_) + "/" + std::to_string(total_));
      frontEnd_.ProcessPendingEvents();
      if (kb_.Operations().StopRequested())
        counts_.Stopped = true;
    }
  }

  std::optional<TReadyNote> Prepare(const TNoteFolder& folder, const TNoteFile& note,
                                    TNoteAttachments& attachments) {
    // One byte beyond the limit is asked for, so that a larger file shows itself without being
    // read whole: 16777216 bytes pass, 16777217 are refused.
    TFileRead read = ReadFileChecked(note.Path, false, static_cast<int64_t>(kMaxNoteBytes) + 1);
    if (read.Error != 0) {
      Skip(note.Relative, "cannot be read");
      return std::nullopt;
    }
    if (read.Bytes.size() > kMaxNoteBytes) {
      Skip(note.Relative, "larger than 16 MB");
      return std::nullopt;
    }
    if (!LooksLikeText(read.Bytes)) {
      Skip(note.Relative, "not a text file");
      return std::nullopt;
    }
    std::string text = std::move(read.Bytes);
    // With the UTF-8 mark left in front, the first line would not begin with "#" and HeadingText
    // would miss a heading there.
    if (text.starts_with("\xEF\xBB\xBF"))
      text.erase(0, 3);
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Plain ASCII needs no conversion. Text that is not valid UTF-8 is taken as code-page bytes
    // already and kept as it is.
    if (!ascii && IsValidUtf8(text)) {
      // GB18030 holds every character: nothing to ask.
      const std::vector<char32_t> notKept =
          HasFourByteForm() ? std::vector<char32_t>() : CharactersNotKept(text);
      if (!notKept.empty()) {
        // The user is asked at the first note concerned; the answer then holds for all later notes
        // of the run, and a no skips each of them without asking again.
        if (!loseCharacters_)
          loseCharacters_ = AgreeToLoseCharacters(frontEnd_, notKept);
        if (!*loseCharacters_) {
          Skip(note.Relative, "holds characters the code page cannot hold");
          return std::nullopt;
        }
      }
      text = FromUtf8(text);
    }
    TNoteParts parts = SplitNote(WithCrLf(text), note.Name, kMaxTitleBytes);
    parts.Text = ReplaceLinks(parts.Text, LocalLinks(parts.Text), [&](const TNoteLink& link) {
      std::string why;
      const std::string name = attachments.Attach(folder.Path, link.Target, why);
      if (name.empty()) {
        log_.Add(StoredName(note.Relative) + ": " +
                 frontEnd_.TrFormat("the link %s %s: it was left as it is.",
                                    {link.Target, frontEnd_.Tr(why)}));
        return std::optional<std::string>();
      }
      return std::optional<std::string>(AttachmentMarker(name));
    });
    // Compared after the links became markers, since that is how imported posts are stored; a note
    // with a replaced link would otherwise not match its earlier import.
    if (options_.SkipKnown && Known(parts.Text)) {
      Skip(note.Relative, "imported before");
      return std::nullopt;
    }
    return TReadyNote{std::move(parts.Title), std::move(parts.Text)};
  }

  // Whether the current group holds a post of exactly this text (by its MD5 digest: the post
  // fingerprint keeps only a text's keywords, so that without a dictionary every text has the
  // same); a new text is remembered.
  bool Known(const std::string& text) {
    if (!knownRead_) {
      // Read on the first question only, so an import without SkipKnown reads none of the group's
      // posts here.
      knownRead_ = true;
      const TPostGroup group = kb_.CurrentPostGroup();
      const TTopicEntries& entries = kb_.TopicList.Entries();
      for (int i = 0; i < entries.Count(); ++i) {
        const TPostText post = TPostStore::ReadPost(group, TopicPostName(entries.Get(i)));
        if (post.State == TPostState::Found)
          known_.insert(Md5Digest(post.Text));
      }
    }
    // insert reports false for a digest already there. A second note with the same text in this
    // group's import is thus known too, whatever its title.
    return !known_.insert(Md5Digest(text)).second;
  }

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  std::string root_;
  const TNotesImportOptions options_;
  TImportLog& log_;
  TNotesImportCounts counts_;
  std::optional<bool> loseCharacters_;
  std::unordered_set<std::string> known_;
  bool knownRead_ = false;
  size_t total_ = 0;
  size_t done_ = 0;
};

}  // namespace

std::optional<TNotesImportCounts> ImportNotes(TKnowledgeBase& kb, const std::string& source,
                                              const TNotesImportOptions& options, TImportLog& log) {
  std::optional<TNotesImportCounts> counts;
  kb.Operations().Run(TOperationKind::Import, [&] {
    const bool file = IsRegularFile(WithoutTrailingSlash(source));
    counts =
        TNotesRun(kb, file ? WithoutTrailingSlash(source) : WithTrailingSlash(source), options, log)
            .Run();
    kb.TopicList.RefreshTopicView(true);
  });
  return counts;
}

}  // namespace brindle
