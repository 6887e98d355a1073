// The commands on single posts of the current group: view, edit, new, delete, and saving a
// post as the post window's Save does.
//
// Post names given here are as the topic view's third column holds them; a name of at most
// 4 characters means "tip_" + the name padded to 4 digits (delete reads it unchanged).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/file_stamp.h"

#include "util/translate_engine.h"

namespace brindle {

class TKnowledgeBase;

// The text a refused change of a read-only group shows in the status line.
inline constexpr const char* kReadOnlyGroupRefusal =
    FixedText("Shared/Parked group cannot be modified.");

// A post the post window is to open.
struct TPostToOpen {
  std::string FileName;  // the file to show
  bool ReadOnly;         // view (true) or edit
};

// View: the post's file; for a parked group the post is first copied out of the group
// library into TempEdit.txt (an empty file when the library lacks it).
TPostToOpen PostToView(TKnowledgeBase& kb, const std::string& rowName);
// Edit: the post's file for editing; a parked group's post is viewed instead.
TPostToOpen PostToEdit(TKnowledgeBase& kb, const std::string& rowName);

// The post's bytes: from its file, or from the group library of a parked group. A missing
// post reads as empty. `maxBytes` > 0: at most that many of its first bytes.
std::string ReadPostText(TKnowledgeBase& kb, const std::string& rowName, size_t maxBytes = 0);

// The new-post, paste and delete commands: false, with the refusal in the status line, when
// the current group is read-only (or none is current).
bool MayChangePosts(TKnowledgeBase& kb);

// The delete command for the entry whose post name is `rowName` (trimmed, whole name):
// a missing file asks "Delete this empty post?"; an existing one is moved to the trash after
// a question naming it. The entry goes when the user agreed and the file is gone; the
// deletion is kept for Undo Delete (TKnowledgeBase::DeletesToUndo). Returns true when the
// entry was removed.
bool DeletePost(TKnowledgeBase& kb, const std::string& rowName);

// --- Saving (the post window's Save) ---

// The post the post window holds.
struct TOpenPost {
  std::string PostFileName;  // empty until saved or opened
  int32_t TopicIndex = -1;   // -1: a new post not saved yet
  // A holder that keeps the post open (the post window) guards it: a save first compares the
  // post file and its listed title with these, taken when the holder read it or last saved
  // it (GuardOpenPost), and asks when another program changed either.
  bool Guarded = false;
  TFileStamp FileStamp{};
  std::string ListedTitle{};
};

// Guards `post` from now on, remembering its file and listed `title` as they are now (call
// it before the text is read).
void GuardOpenPost(TOpenPost& post, const std::string& title);

// What the user changed.
struct TPostChanges {
  std::string Title;  // the title edit's text, untrimmed
  std::string Body;   // the editor's text, with the line ends the post is written with
  bool BodyChanged = false;
  bool TitleChanged = false;
};

inline constexpr std::size_t kMaxTitleBytes = 120;

struct TSaveResult {
  bool Saved;          // false: refused (Save stays enabled)
  std::string Status;  // for the post window's status bar; empty when nothing to show
  // The user chose to take the text another program saved: the holder reads the post again,
  // dropping its own changes.
  bool ReloadRequested = false;
};

// Saves as the post window's Save, a new post into the current group and an existing one into
// the group of its file's folder: refuses a parked group's post (or its copy in TempEdit.txt),
// a new post of a parked current group and a new or changed trimmed title
// over 120 bytes (an unchanged one is kept, with a message that says so); a new post gets
// NextPostName (never an existing file) and becomes an existing post; an existing post writes only
// what changed. A guarded post (TOpenPost::FileStamp) whose file or listed title another program
// changed since asks whether to keep this text, take the other one (ReloadRequested) or save this
// one as a new post; one whose file was deleted meanwhile asks whether to save it as a new post.
// The list change is made under the write lock. Errors of writing propagate.
TSaveResult SavePost(TKnowledgeBase& kb, TOpenPost& post, const TPostChanges& changes);

}  // namespace brindle
