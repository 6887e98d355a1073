#include "catalogue/post_operations.h"

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "library/biglib.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

std::string PostFile(const TKnowledgeBase& kb, const std::string& name) {
  return kb.Catalogue.GroupFolder() + name + ".txt";
}

// The search index of the group holding the post file `fileName` learns that it was written
// or removed. The folder is the file's own: a post window may hold a post of a group that was
// current when it opened.
void TellPostWritten(TKnowledgeBase& kb, const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  if (slash == std::string::npos || !fileName.ends_with(".txt"))
    return;
  kb.PostFilesChanged(fileName.substr(0, slash + 1),
                      {fileName.substr(slash + 1, fileName.size() - slash - 5)});
}

}  // namespace

TPostToOpen PostToView(TKnowledgeBase& kb, const std::string& rowName) {
  const std::string name = ExpandOldPostName(rowName);
  if (!kb.Catalogue.IsParkedGroup())
    return {PostFile(kb, name), true};
  const std::string fileName = kb.TempEditFile();
  WriteFileStr(kb.GroupLibrary().ReadByName(name), fileName);
  return {fileName, true};
}

TPostToOpen PostToEdit(TKnowledgeBase& kb, const std::string& rowName) {
  if (kb.Catalogue.IsParkedGroup())
    return PostToView(kb, rowName);
  return {PostFile(kb, ExpandOldPostName(rowName)), false};
}

std::string ReadPostText(TKnowledgeBase& kb, const std::string& rowName, size_t maxBytes) {
  const std::string name = ExpandOldPostName(rowName);
  if (kb.Catalogue.IsParkedGroup()) {
    std::string text = kb.GroupLibrary().ReadByName(name);
    if (maxBytes > 0 && text.size() > maxBytes)
      text.resize(maxBytes);
    return text;
  }
  return ReadFileStr(PostFile(kb, name), false, static_cast<int64_t>(maxBytes));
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
  if (kb.TopicList.FindPostName(name) < 0)
    return false;
  const std::string fileName = PostFile(kb, name);
  TFrontEnd& frontEnd = kb.FrontEnd();
  const bool fileExists = PathExists(fileName);
  if (!fileExists) {
    if (!frontEnd.AskYesNo(frontEnd.Tr("Delete this empty post?"), frontEnd.Tr("Confirmation")))
      return false;
  } else if (!frontEnd.AskYesNo(frontEnd.TrFormat("Move this post to the trash?\r\n%s", {fileName}),
                                frontEnd.Tr("Confirmation"))) {
    return false;
  }
  const TWriteLock lock = kb.LockForWriting();
  if (fileExists && PathExists(fileName) && !frontEnd.MoveToTrash(fileName)) {
    frontEnd.ShowError(frontEnd.TrFormat(
        "The post %s could not be moved to the trash; it stays where it is.", {fileName}));
    return false;
  }
  TellPostWritten(kb, fileName);
  return kb.TopicList.DeleteTopicEntry(lock, name);
}

void GuardOpenPost(TOpenPost& post, const std::string& title) {
  post.Guarded = true;
  post.FileStamp = FileStampOf(post.PostFileName);
  post.ListedTitle = Trim(title);
}

namespace {

// How the user settles a post that another program changed or deleted since it was opened.
enum class TOutsideChange { None, Keep, TakeOther, SaveAsNew, Cancel };

// Whether the listed title of the guarded `post` is no longer the one it was opened with,
// nor `title`, the one this save writes (which a save that failed to write the list keeps
// in the list in memory).
bool ListedTitleChanged(TKnowledgeBase& kb, const TOpenPost& post, const std::string& title) {
  kb.TopicList.CatchUp();
  const int index = kb.TopicList.FindPostName(PostNameOf(post.PostFileName));
  if (index < 0)
    return false;
  const std::string listed = Trim(TopicTitle(kb.TopicList.Entries().Get(index)));
  return listed != post.ListedTitle && listed != title;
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
      changes.TitleChanged && ListedTitleChanged(kb, post, Trim(changes.Title));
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

TSaveResult SaveNewPost(TKnowledgeBase& kb, TOpenPost& post, const TPostChanges& changes,
                        const std::string& title) {
  const TWriteLock lock = kb.LockForWriting();
  kb.TopicList.CatchUp();
  const std::string name = kb.TopicList.NextPostName();
  post.PostFileName = PostFile(kb, name);
  WriteFileStr(changes.Body, post.PostFileName);
  TellPostWritten(kb, post.PostFileName);
  kb.TopicList.UpdateTopicEntry(lock, name, title);
  post.TopicIndex = 1;
  if (post.Guarded)
    GuardOpenPost(post, title);
  return {true, kb.FrontEnd().TrFormat("New file has been saved to %s", {post.PostFileName})};
}

}  // namespace

TSaveResult SavePost(TKnowledgeBase& kb, TOpenPost& post, const TPostChanges& changes) {
  if (kb.Catalogue.IsParkedGroup())
    return {false, "Cannot save to a parked group."};
  const std::string title = Trim(changes.Title);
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
    if (changes.BodyChanged) {
      WriteFileStr(changes.Body, post.PostFileName);
      // The file holds this text now, also when the list cannot be written below.
      if (post.Guarded)
        post.FileStamp = FileStampOf(post.PostFileName);
      TellPostWritten(kb, post.PostFileName);
    }
    if (changes.TitleChanged)
      kb.TopicList.UpdateTopicEntry(lock, PostNameOf(post.PostFileName), title);
    if (post.Guarded)
      GuardOpenPost(post, title);
    return {true, kb.FrontEnd().TrFormat("File saved. %s", {post.PostFileName})};
  }
}

}  // namespace brindle
