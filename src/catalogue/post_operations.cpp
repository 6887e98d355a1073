#include "catalogue/post_operations.h"

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "library/biglib.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

std::string CurrentPostPath(const TKnowledgeBase& kb, const std::string& name) {
  return TPostStore::PostPath(kb.Catalogue.GroupFolder(), name);
}

// The folder of a post file (ending in "/") and its post name.
std::pair<std::string, std::string> FolderAndName(const std::string& fileName) {
  return {ExtractFilePath(fileName), PostNameOf(fileName)};
}

constexpr const char* kParkedGroupRefusal = "Cannot save to a parked group.";

// Whether the post file `fileName` is a parked group's: in the folder it keeps, or the copy
// of one of its posts taken out of its library.
bool IsParkedPostFile(const TKnowledgeBase& kb, const std::string& fileName) {
  if (fileName == kb.TempEditFile())
    return true;
  const std::string folder = ExtractFilePath(fileName);
  for (int group = 1; group <= kb.Catalogue.GroupCount(); ++group) {
    const TGroupPaths paths = kb.Catalogue.PathsOf(group);
    if (paths.Parked && paths.Folder == folder)
      return true;
  }
  return false;
}

}  // namespace

TPostToOpen PostToView(TKnowledgeBase& kb, const std::string& rowName) {
  const std::string name = ExpandOldPostName(rowName);
  if (!kb.Catalogue.IsParkedGroup())
    return {CurrentPostPath(kb, name), true};
  const std::string fileName = kb.TempEditFile();
  WriteFileStr(TPostStore::ReadPost(kb.CurrentPostGroup(), name).Text, fileName);
  return {fileName, true};
}

TPostToOpen PostToEdit(TKnowledgeBase& kb, const std::string& rowName) {
  if (kb.Catalogue.IsParkedGroup())
    return PostToView(kb, rowName);
  return {CurrentPostPath(kb, ExpandOldPostName(rowName)), false};
}

std::string ReadPostText(TKnowledgeBase& kb, const std::string& rowName, size_t maxBytes) {
  return TPostStore::ReadPost(kb.CurrentPostGroup(), ExpandOldPostName(rowName), maxBytes).Text;
}

bool MayChangePosts(TKnowledgeBase& kb) {
  if (!kb.Catalogue.IsReadOnlyGroup())
    return true;
  kb.FrontEnd().SetStatus(kb.FrontEnd().Tr(kReadOnlyGroupRefusal));
  return false;
}

bool DeletePost(TKnowledgeBase& kb, const std::string& rowName) {
  if (!MayChangePosts(kb))
    return false;
  const std::string name = Trim(rowName);
  const int listed = kb.TopicList.FindPostName(name);
  if (listed < 0)
    return false;
  const std::string fileName = CurrentPostPath(kb, name);
  TFrontEnd& frontEnd = kb.FrontEnd();
  const bool fileExists = PathExists(fileName);
  // The question names the post as the list shows it, so that it is heard which one goes.
  const std::string title = Trim(TopicTitle(kb.TopicList.Entries().Get(listed)));
  if (!fileExists) {
    if (!frontEnd.AskYesNo(frontEnd.Tr("Delete this empty post?"), frontEnd.Tr("Confirmation")))
      return false;
  } else if (!frontEnd.AskYesNo(
                 frontEnd.TrFormat("Move the post \"%s\" of the group %s to the trash?",
                                   {title, kb.Catalogue.GroupName()}),
                 frontEnd.Tr("Confirmation"))) {
    return false;
  }
  const TWriteLock lock = kb.LockForWriting();
  kb.TopicList.CatchUp();
  if (kb.TopicList.FindPostName(name) < 0)
    return false;  // another program deleted it while the question was open
  const std::optional<TDeletedRecord> deleted =
      kb.Posts().DeletePost(lock, kb.Catalogue.GroupFolder(), name, kb.Catalogue.GroupName());
  if (!deleted) {
    frontEnd.ShowError(frontEnd.TrFormat(
        "The post %s could not be moved to the trash; it stays where it is.", {fileName}));
    return false;
  }
  kb.DeletesToUndo.push_back(*deleted);
  return true;
}

// Sets the state SettleOutsideChange compares with. Taken before the text is read, a change in
// between costs one extra question at the next save; taken afterwards, it would go unnoticed.
// Saving calls this again, so that its own write is not taken for another program's.
void GuardOpenPost(TOpenPost& post, const std::string& title) {
  post.Guarded = true;
  post.FileStamp = FileStampOf(post.PostFileName);
  post.ListedTitle = Trim(title);
}

namespace {

// How the user settles a post that another program changed or deleted since it was opened.
enum class TOutsideChange { None, Keep, TakeOther, SaveAsNew, Cancel };

// Whether the listed title of the guarded `post` (in its own folder's list) is no longer the
// one it was opened with, nor `title`, the one this save writes (which a save that failed to
// write the list keeps in the list in memory).
bool ListedTitleChanged(TKnowledgeBase& kb, const TOpenPost& post, const std::string& title) {
  const auto [folder, name] = FolderAndName(post.PostFileName);
  const std::optional<std::string> listed = kb.Posts().ListedTitle(folder, name);
  if (!listed)
    return false;
  const std::string trimmed = Trim(*listed);
  return trimmed != post.ListedTitle && trimmed != title;
}

// Compares the guarded `post` with its file as it is now (`now`) and asks the user when
// another program changed what this save would write.
TOutsideChange SettleOutsideChange(TKnowledgeBase& kb, const TOpenPost& post,
                                   const TPostChanges& changes, const TFileStamp& now) {
  if (!post.Guarded)
    return TOutsideChange::None;
  TFrontEnd& frontEnd = kb.FrontEnd();
  if (!now.Exists && post.FileStamp.Exists) {
    return frontEnd.AskYesNo(
               frontEnd.TrFormat("Another program deleted the post %s while it was open here. "
                                 "Save your text as a new post?",
                                 {post.PostFileName}),
               frontEnd.Tr("Confirmation"), true)
               ? TOutsideChange::SaveAsNew
               : TOutsideChange::Cancel;
  }
  const bool fileChanged = changes.BodyChanged && now != post.FileStamp;
  const bool titleChanged =
      changes.TitleChanged && ListedTitleChanged(kb, post, PlainTitle(changes.Title));
  if (!fileChanged && !titleChanged)
    return TOutsideChange::None;
  const int choice = frontEnd.AskChoice(
      frontEnd.TrFormat("Another program changed the post %s since it was opened here.",
                        {post.PostFileName}),
      frontEnd.Tr("Confirmation"),
      {frontEnd.Tr("Keep my text"), frontEnd.Tr("Take the other text"),
       frontEnd.Tr("Save mine as a new post")},
      2);
  switch (choice) {
    case 0:
      return TOutsideChange::Keep;
    case 1:
      return TOutsideChange::TakeOther;
    case 2:
      return TOutsideChange::SaveAsNew;
    default:
      return TOutsideChange::Cancel;
  }
}

// A new post goes into the current group.
TSaveResult SaveNewPost(TKnowledgeBase& kb, TOpenPost& post, const TPostChanges& changes,
                        const std::string& title) {
  if (kb.Catalogue.IsParkedGroup())
    return {false, kParkedGroupRefusal};
  const TWriteLock lock = kb.LockForWriting();
  const std::string name = kb.Posts().AddPost(lock, title, changes.Body);
  post.PostFileName = CurrentPostPath(kb, name);
  post.TopicIndex = 1;
  if (post.Guarded)
    GuardOpenPost(post, title);
  return {true, kb.FrontEnd().TrFormat("New file has been saved to %s", {post.PostFileName})};
}

}  // namespace

TSaveResult SavePost(TKnowledgeBase& kb, TOpenPost& post, const TPostChanges& changes) {
  // A new post goes into the current group, an existing one into its own group (a hit of a
  // search of every group is another group's).
  if (post.TopicIndex == -1 ? kb.Catalogue.IsParkedGroup()
                            : IsParkedPostFile(kb, post.PostFileName)) {
    return {false, kParkedGroupRefusal};
  }
  // The title as it will be listed: the guard compares the list with it.
  const std::string title = PlainTitle(changes.Title);
  // The limit holds for a title the user types; a post listed with a longer one (imported,
  // say) is still saved, and the user told.
  const bool longTitle = title.size() > kMaxTitleBytes;
  if (longTitle && (changes.TitleChanged || post.TopicIndex == -1)) {
    kb.FrontEnd().ShowError(kb.FrontEnd().Tr("Topis is longer than 120 chars."));
    return {false, {}};
  }
  if (longTitle) {
    kb.FrontEnd().ShowInfo(kb.FrontEnd().Tr(
        "The title of this post is longer than 120 characters; it is kept as it is. Shorten it "
        "when you change it."));
  }
  if (post.TopicIndex == -1)
    return SaveNewPost(kb, post, changes, title);
  if (changes.TitleChanged && PostNameOf(post.PostFileName).empty()) {
    kb.FrontEnd().ShowError(kb.FrontEnd().Tr("File name cannot be null."));
    return {false, {}};
  }
  for (;;) {
    const TFileStamp seen = FileStampOf(post.PostFileName);
    switch (SettleOutsideChange(kb, post, changes, seen)) {
      case TOutsideChange::TakeOther:
        return {false, {}, true};
      case TOutsideChange::SaveAsNew:
        return SaveNewPost(kb, post, changes, title);
      case TOutsideChange::Cancel:
        return {false, kb.FrontEnd().Tr("Not saved.")};
      case TOutsideChange::None:
      case TOutsideChange::Keep:
        break;
    }
    const TWriteLock lock = kb.LockForWriting();
    // Changed once more while the user answered: the question is asked again.
    if (post.Guarded && FileStampOf(post.PostFileName) != seen)
      continue;
    const auto [folder, name] = FolderAndName(post.PostFileName);
    try {
      kb.Posts().ChangePost(
          lock, folder, name,
          changes.BodyChanged ? std::optional<std::string_view>(changes.Body) : std::nullopt,
          changes.TitleChanged ? std::optional<std::string>(title) : std::nullopt);
    } catch (...) {
      // The file may hold this text now although the list could not be written: the next
      // save must not take that for another program's change. (Under the lock, the file is
      // this text or the one `seen` stamped.)
      if (post.Guarded && changes.BodyChanged)
        post.FileStamp = FileStampOf(post.PostFileName);
      throw;
    }
    if (post.Guarded)
      GuardOpenPost(post, title);
    return {true, kb.FrontEnd().TrFormat("File saved. %s", {post.PostFileName})};
  }
}

}  // namespace brindle
