// TForm2: the post window. One instance, created on first use and kept; shown modally over
// the main window to view, edit or write a post. Saving goes through the core's SavePost.
// The decisions about the text (colours, links, attachments, indenting, find) are the
// core's (src/posttext); the window applies them.
#pragma once

#include <QDialog>
#include <QPoint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/post_operations.h"
#include "posttext/code_lines.h"
#include "posttext/line_ends.h"
#include "posttext/post_links.h"
#include "posttext/post_parts.h"
#include "posttext/shown_group.h"

class QAction;
class QImage;
class QTextCursor;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace brindle::ui {
class TStatusAnnouncer;
class TVistaForm;
}  // namespace brindle::ui

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::postwindow {

class TCodeColouring;
class TFindBox;
class TPostEditor;
class TPostWindowHost;
class TStagedPost;

class TForm2 final : public QDialog {
  Q_OBJECT
 public:
  TForm2(TKnowledgeBase& kb, TFrontEnd& frontEnd, TPostWindowHost& host, QWidget* mainWindow);
  ~TForm2() override;

  // The four ways of opening; each returns when the window has closed. `group`: the group the
  // post belongs to, whose code language, "Colour as" choices and attachments it takes (a hit
  // of a search of every group gives its own); the current group's when none is given.
  void ViewPost(const std::string& fileName, const std::string& title,
                std::optional<TShownGroup> group = std::nullopt);
  void EditPost(const std::string& fileName, const std::string& title, int32_t topicIndex,
                std::optional<TShownGroup> group = std::nullopt);
  void NewPost();
  void NewPostFromClipboard();

  void sbSaveClick();
  void sbCloseClick();
  void sbWordWrapClick();

  // Links and attachments (post_window_links.cpp).
  // Sets LinkAtMouse and WordAtMouse for a point of the editor's viewport and shows the
  // line, column and word in the status bar.
  void LocateMouse(const QPoint& viewportPos);
  // Opens LinkAtMouse (a double-click); `ctrl` opens a file's folder instead.
  void OpenLink(bool ctrl);
  // Files dropped onto the window: attached (copied, marker and picture) or, with `ctrl`
  // or for a folder, written as paths.
  void DropFiles(const QStringList& paths, bool ctrl);
  void pnOpenFileClick();
  // Insert attachment...: the files chosen are attached as dropped files are.
  void mnInsertAttachmentClick();
  // A picture pasted (Ctrl+V, or Paste with a picture on the clipboard): saved as a PNG file in
  // the group's attachments, its marker and picture put in at the caret.
  void PasteImage(const QImage& image);
  // Opens a file or folder with its program; a path that does not exist is named in a message.
  void OpenLocalPath(const std::string& path);
  const std::string& LinkAtMouse() const { return linkAtMouse_; }
  const QString& WordAtMouse() const { return wordAtMouse_; }

  // Editing commands and find (post_window_edit.cpp).
  // Works out which context menu entries are enabled (before the menu opens).
  void PreparePopupMenu();
  void pnPasteClick();
  void pnCopyAllClick();
  void mnMoveRightClick();
  void mnMoveLeftClick();
  void pnSetTopicClick();
  void mnAnswerClick();
  void sbFindClick();
  void SearchNext();
  // Shift+F3: searches LastFindText backward, before the selection (or from the end).
  void SearchPrevious();
  const QString& LastFindText() const { return lastFindText_; }

  // The status bar shows two blanks followed by `text`.
  void ShowStatus(const QString& text);
  // The post window's Save button and the main window's together.
  void SetSaveEnabled(bool on);
  void SetSaveVisible(bool on);

  // A post over kPartedPostBytes is shown one part at a time (post_window_parts.cpp).
  // The part shown, from 0, and how many there are (1 for a post shown whole).
  size_t ShownPart() const { return shownPart_; }
  size_t PartCount() const { return parts_ ? parts_->Count() : 1; }
  // Shows part `index` (REQUIRES: index < PartCount()) of a post shown in parts, keeping the
  // edit of the part shown before; the caret at its start.
  void ShowPart(size_t index);
  void sbPreviousPartClick();
  void sbNextPartClick();

  const std::string& PostFileName() const { return post_.PostFileName; }
  int32_t TopicIndex() const { return post_.TopicIndex; }

  QFrame* TopicPanel = nullptr;
  QFrame* PartsBar = nullptr;  // shown for a post in parts only
  QLabel* LabelPart = nullptr;
  QToolButton* sbPreviousPart = nullptr;
  QToolButton* sbNextPart = nullptr;
  QLabel* LabelTopic = nullptr;
  QLineEdit* edTopic = nullptr;
  QToolButton* sbFind = nullptr;
  QToolButton* sbWordWrap = nullptr;
  TPostEditor* RichEdit1 = nullptr;
  QFrame* PanelButtons = nullptr;
  QToolButton* sbSave = nullptr;
  QToolButton* sbClose = nullptr;
  ui::TVistaForm* Frame = nullptr;
  QLabel* StatusBar1 = nullptr;
  TFindBox* FindBox = nullptr;

  QMenu* PopupMenu1 = nullptr;
  QAction* mnUndo = nullptr;
  QAction* pnCut = nullptr;
  QAction* pnCopy = nullptr;
  QAction* pnPaste = nullptr;
  QAction* pnSelectAll = nullptr;
  QAction* pnCopyAll = nullptr;
  QAction* mnMoveRight = nullptr;
  QAction* mnMoveLeft = nullptr;
  QAction* pnOpenFile = nullptr;
  QAction* mnInsertAttachment = nullptr;
  QAction* pnSetTopic = nullptr;
  QAction* mnAnswer = nullptr;
  QMenu* mnColourAs = nullptr;  // "Colour as": Automatic, None, the languages

 public slots:
  void reject() override;  // Esc and the frame's close button close as sbClose does

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Code colouring (post_window_code.cpp).
  void BuildColourAsMenu();
  // The post's and its group's code language.
  TCodeChoice CodeChoice() const;
  // Colours the editor's document as code by `setup` from now on.
  void StartCodeColouring(const TCodeSetup& setup);
  // Colours the lines the editor shows first.
  void ColourShownLines();
  // The "Colour as" entry `language` ("" Automatic, kNoCodeLanguage None) for this post.
  void ColourAsClick(const std::string& language);
  // Keeps the post's "Colour as" choice in its group folder; false when the post has no file
  // there (a new post not saved yet, a parked group's post, which is a copy elsewhere).
  bool KeepColourAs();

  void BuildLayout();
  // Parts of a very large post (post_window_parts.cpp).
  void BuildPartsBar();
  // Shows the bar for a post in parts (and which part is shown), hides it otherwise.
  void UpdatePartsBar();
  // Splices the shown part's edit into the post's parts.
  void KeepShownPart();
  // The post's bytes to save: the editor's text, or the parts joined and handed out without a
  // copy until GiveBackBodyBytes returns them.
  std::string TakeBodyBytes();
  void GiveBackBodyBytes(std::string body);
  // Moves to the part before or after at PgUp/PgDn on the part's edge, or Ctrl+PgUp/PgDn;
  // true when the key was consumed.
  bool HandlePartKey(const QKeyEvent& event);
  // The first match of LastFindText from the start of part `from` on (`forward`), or the last
  // from the end of part `from` back: shows the part that holds it and returns the match's
  // position in the editor; -1 when no part that way does.
  int FindInParts(size_t from, bool forward);
  // Selects the match at `found` and puts its line on top, or says "Find finished!" (-1).
  void SelectFound(int found);
  // Says in the status bar `text` with the part shown and the count (%1, %2), for a post in
  // parts (Select All and Copy All act on the part shown).
  void SayShownPartOnly(const QString& text);
  // Puts `bytes` into the editor decorated, staged, with `newLineEnd` as its common line end.
  void PutInEditor(std::string_view bytes, TLineEnd newLineEnd);
  void BuildPopupMenu();
  void InitEditor();
  // Replaces the editor's text with `text` in the plain format.
  void ShowEditorText(const QString& text);
  // Reads the post file into the editor and decorates it: the part up to the answer and a
  // few screens at once, the rest while the program is idle.
  void LoadPostText(const std::string& fileName);
  // Puts in the rest of a post still being put in: before anything edits, saves or searches
  // the text.
  void FinishPostText();
  // Puts the first whole-word "Accepted Answer" on the top line.
  void ScrollToAnswer();
  std::string AttachFolder() const;
  // The picture (when it is one) and the marker of attachment file `target`, and a line end.
  void InsertAttachmentMarker(QTextCursor& cursor, const std::string& target);
  // Handles a key of the editor; true when it was consumed.
  bool RichEdit1KeyDown(QKeyEvent* event);
  // Replaces the selection as one undoable edit (indent, outdent).
  void ReplaceSelectedLines(bool indent);
  bool HandleViewportEvent(QEvent* event);
  // Files dragged over or dropped onto the editor; true when handled.
  bool HandleDragEvent(QEvent* event);
  void ShowPostWindow();
  void ResetEditState();
  // A new post, guarded once saved.
  void StartNewPost();
  // Shows the post as another program saved it, dropping the window's changes (the user's
  // choice when saving met that change).
  void TakeOutsideVersion();
  // Asks Save / Don't Save / Cancel about the unsaved post; true when the window may close
  // (saved, or not to be saved).
  bool AgreeToCloseUnsaved();
  void RichEdit1Change(bool body);
  void SetMode(const QString& caption, bool readOnly, const QColor& labelColour);

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  TPostWindowHost& host_;
  QWidget* mainWindow_;
  TOpenPost post_;
  std::unique_ptr<TStagedPost> stagedPost_;          // the post being put into the editor
  TCodeColouring* codeColouring_ = nullptr;          // a child of the editor's document
  ui::TStatusAnnouncer* statusAnnouncer_ = nullptr;  // a child of StatusBar1
  ui::TStatusAnnouncer* partAnnouncer_ = nullptr;    // a child of LabelPart
  std::string colourAs_;                             // the post's "Colour as" choice
  TShownGroup shownGroup_;     // the post's group (code language, attachments)
  bool trackChanges_ = false;  // TrackChanges: changes enable Save
  bool bodyChanged_ = false;   // since the post was loaded
  bool titleChanged_ = false;
  TLineEnd newLineEnd_ = TLineEnd::CrLf;  // the line end lines made in the editor get
  int answerPosition_ = -1;               // where the view scrolls to when shown; -1: nowhere
  std::string linkAtMouse_;  // LinkAtMouse: code-page bytes, a full path for attachments
  TLinkKind linkKindAtMouse_ = TLinkKind::None;
  QString wordAtMouse_;  // WordAtMouse
  QPoint lastMousePos_;  // of the last handled movement
  QString lastFindText_;
  std::unique_ptr<TPostParts> parts_;  // a post shown in parts; null for one shown whole
  size_t shownPart_ = 0;
  size_t linesBeforeShown_ = 0;  // line ends of the post before the part shown
  bool partChanged_ = false;     // the part shown was edited since it was shown
  // Characters the code page cannot hold, in edits of parts no longer shown.
  std::vector<char32_t> notKeptInParts_;
  bool findFromTop_ = false;  // the last search found nothing: the next starts at the top
};

}  // namespace brindle::postwindow
