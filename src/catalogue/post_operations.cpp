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
  const int index = kb.TopicList.FindPostName(name);
  if (index < 0)
    return false;
  const std::string fileName = PostFile(kb, name);
  TFrontEnd& frontEnd = kb.FrontEnd();
  if (!PathExists(fileName)) {
    if (!frontEnd.AskYesNo(frontEnd.Tr("Delete this empty post?"), frontEnd.Tr("Confirmation")))
      return false;
  } else if (!frontEnd.AskYesNo(frontEnd.TrFormat("Move this post to the trash?\r\n%s", {fileName}),
                                frontEnd.Tr("Confirmation")) ||
             !frontEnd.MoveToTrash(fileName)) {
    return false;
  }
  TellPostWritten(kb, fileName);
  kb.TopicList.DeleteTopicEntry(index);
  return true;
}

TSaveResult SavePost(TKnowledgeBase& kb, TOpenPost& post, const TPostChanges& changes) {
  if (kb.Catalogue.IsParkedGroup())
    return {false, "Cannot save to a parked group."};
  const std::string title = Trim(changes.Title);
  if (title.size() > kMaxTitleBytes) {
    kb.FrontEnd().ShowError(kb.FrontEnd().Tr("Topis is longer than 120 chars."));
    return {false, {}};
  }
  if (post.TopicIndex == -1) {
    const std::string name = kb.TopicList.NextPostName();
    post.PostFileName = PostFile(kb, name);
    WriteFileStr(changes.Body, post.PostFileName);
    TellPostWritten(kb, post.PostFileName);
    kb.TopicList.UpdateTopicEntry(name, title);
    post.TopicIndex = 1;
    return {true, "New file has been saved to " + post.PostFileName};
  }
  if (changes.BodyChanged) {
    WriteFileStr(changes.Body, post.PostFileName);
    TellPostWritten(kb, post.PostFileName);
  }
  if (changes.TitleChanged) {
    const std::string name = PostNameOf(post.PostFileName);
    if (name.empty()) {
      kb.FrontEnd().ShowError(kb.FrontEnd().Tr("File name cannot be null."));
      return {false, {}};
    }
    kb.TopicList.UpdateTopicEntry(name, title);
  }
  return {true, "File saved. " + post.PostFileName};
}

}  // namespace brindle
