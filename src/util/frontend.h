// The one way the core reaches its user and the operating system's desktop services.
//
// Every operation of the core reports progress, asks questions, shows messages and waits
// through a TFrontEnd. The desktop program, the command-line tool and the tests each
// implement it. All texts are byte strings in the code page (see codepage.h); a front end
// that shows them converts them itself.
//
// Long operations run on the calling (UI) thread and call ProcessPendingEvents between two
// steps (catalogue/operation_runner.h holds what steers them); before each step they look
// at whether the program is ending (RequestEnd).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/translate_engine.h"
#include "util/trash.h"

namespace brindle {

class TFrontEnd {
 public:
  virtual ~TFrontEnd() = default;

  // The status line of the main window. Empty text empties it.
  virtual void SetStatus(const std::string& text) = 0;

  // Message boxes. An empty caption means the program's title.
  virtual void ShowInfo(const std::string& text, const std::string& caption = {}) = 0;
  virtual void ShowError(const std::string& text, const std::string& caption = {}) = 0;

  // A Yes/No question; returns true for Yes. `defaultYes` picks the default button (the
  // answer a front end that cannot ask gives).
  virtual bool AskYesNo(const std::string& text, const std::string& caption,
                        bool defaultYes = false) = 0;

  // A question with several answers, `choices` being their button texts in order (shown as
  // given; an "&" before a letter underlines it and makes it the answer's key). Returns
  // the index of the chosen one; `defaultChoice` for a front end that cannot ask; -1 when
  // the user closes the question without choosing.
  virtual int AskChoice(const std::string& text, const std::string& caption,
                        const std::vector<std::string>& choices, int defaultChoice) = 0;

  // A one-line text prompt. Returns false when the user cancels. `answer` holds the initial
  // text on entry and the user's text on return. `hidden` hides the typing (passwords).
  virtual bool AskText(const std::string& caption, const std::string& prompt, std::string& answer,
                       bool hidden = false) = 0;

  // Lets the front end handle what is waiting (window messages, clicks, timers). It may
  // change Flags.
  virtual void ProcessPendingEvents() = 0;

  // The desktop's trash (util/trash.h); the desktop's freedesktop.org trash unless a front
  // end keeps another. Moves a file or folder (with its contents) there, without asking;
  // `beforeMove` as MoveToDesktopTrash's. The entry, or nullopt when nothing was moved.
  virtual std::optional<TTrashEntry> MoveToTrash(const std::string& path,
                                                 const TBeforeTrashMove& beforeMove = {});
  // The trash's entry `name` as it is now (nullopt: not there), and its size in bytes.
  virtual std::optional<TTrashEntry> TrashEntry(const std::string& name);
  virtual int64_t TrashEntrySize(const std::string& name);
  // Moves the entry `name` back to `path` (which must not exist). False when it could not.
  virtual bool RestoreFromTrash(const std::string& name, const std::string& path);
  // Removes the entry `name` from the trash for good. False when it could not.
  virtual bool EraseFromTrash(const std::string& name);
  // Removes the info of `entry` when its file never reached the trash (a killed move).
  virtual bool ForgetUnmovedTrashEntry(const TTrashEntry& entry);

  // Opens a file, folder or URL with the desktop's default program.
  virtual void OpenPath(const std::string& target) = 0;

  // The clipboard as text (empty when it holds none).
  virtual std::string ClipboardText() = 0;

  // Asks the program to end once the running command has completed.
  virtual void RequestEnd() { endRequested_ = true; }
  // Whether the program has been asked to end: a running operation ends at its next step.
  bool EndRequested() const { return endRequested_; }

  // The state owner tells a window what to redraw. The topic view's rows changed (row
  // count, texts or marks): repaint it from TKnowledgeBase::TopicList.
  virtual void TopicViewChanged() {}
  // The group table or the current group changed: rebuild the group menu, the caption and
  // the enabled state of the commands.
  virtual void GroupChanged() {}
  // A long operation started or ended (TKnowledgeBase::Operations): Stop and the busy
  // indicator follow it.
  virtual void LongOperationChanged() {}

  // A fixed text as the user's language shows it (Translator.TranslateText).
  std::string Tr(std::string_view text) const { return Translator.TranslateText(text); }
  // A fixed text with numbers or names: the format is translated, then filled in.
  std::string TrFormat(std::string_view format,
                       std::initializer_list<std::string_view> args) const {
    return Translator.TranslateFormat(format, args);
  }

  // Filled and switched on once at start-up; read only afterwards.
  TTranslateEngine Translator;

 private:
  bool endRequested_ = false;
};

}  // namespace brindle
