/*
 * Runs the modal window in which a post is viewed, edited or written, and feeds its text back to
 * the catalogue. The opening methods fill the title and editor with change tracking off, then
 * ShowPostWindow turns tracking on and blocks in exec() until the window closes. Large posts go
 * into the editor in stages, so code that edits or saves calls FinishPostText first. Edits arrive
 * through RichEdit1Change, which enables Save; sbSaveClick passes title and body to SavePost and
 * acts on its result. Closing goes through sbCloseClick, which asks about unsaved changes and
 * empties the editor for the next post.
 */
#include "postwindow/post_window.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "posttext/attachments.h"
#include "posttext/code_choice.h"
#include "posttext/code_languages.h"
#include "posttext/post_colours.h"
#include "postwindow/find_box.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_lines.h"
#include "postwindow/post_window_host.h"
#include "postwindow/staged_post.h"
#include "ui/accessibility.h"
#include "ui/form_translator.h"
#include "ui/text_bridge.h"
#include "ui/vista_form.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/kept_characters.h"
#include "util/post_files.h"

namespace brindle::postwindow {

using ui::Tr;

namespace {

// The title label's colour tells the modes apart: navy for a post that exists, green for a new
// one.
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kPanelGreen(231, 241, 231);

// The answers of the question on closing an unsaved post; Cancel (-1) keeps the window.
constexpr int kSaveAnswer = 0;
// Both answers are positions in the button list that AgreeToCloseUnsaved hands to AskChoice, so a
// change in the order of that list must be made here too.
constexpr int kDontSaveAnswer = 1;

// The size is set in pixels, not points, because the panels that hold this text have fixed pixel
// heights.
QFont TahomaBold13() {
  QFont font(QStringLiteral("Tahoma"));
  font.setBold(true);
  font.setPixelSize(13);
  return font;
}

// The parent owns the button. `name` becomes the object name and is read as Latin-1, so it must
// stay plain ASCII or Latin-1.
QToolButton* FlatButton(const QString& text, QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// trackChanges_ is still false while the controls are built and emptied, so the change signals
// connected in BuildLayout do nothing yet; InitEditor turns tracking on as its last step.
// BuildLayout has to come first, since the other calls use the widgets it creates.
TForm2::TForm2(TKnowledgeBase& kb, TFrontEnd& frontEnd, TPostWindowHost& host, QWidget* mainWindow)
    : QDialog(mainWindow), kb_(kb), frontEnd_(frontEnd), host_(host), mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("Form2"));
  setModal(true);
  setSizeGripEnabled(true);
  BuildLayout();
  edTopic->clear();
  ShowEditorText({});
  InitEditor();
  // Ctrl+S follows the state of the Save button: in a viewed post the button is hidden, and with
  // nothing to save it is disabled, so the shortcut does nothing in either case.
  auto* save = new QAction(this);
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this, [this] {
    if (sbSave->isVisible() && sbSave->isEnabled())
      sbSaveClick();
  });
  addAction(save);
}

// Defined here and not in the header because stagedPost_ is a unique_ptr to a type the header only
// declares; deleting it needs the full type from staged_post.h.
TForm2::~TForm2() = default;

void TForm2::BuildLayout() {
  TopicPanel = new QFrame(this);
  // The style sheet below selects the panel by this object name, so a rename must be made in both
  // places or the gradient is lost.
  TopicPanel->setObjectName(QStringLiteral("TopicPanel"));
  TopicPanel->setFixedHeight(35);
  TopicPanel->setAutoFillBackground(true);
  TopicPanel->setStyleSheet(QStringLiteral(
      "#TopicPanel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dcebdc, "
      "stop:1 rgb(198,221,198)); } QToolButton:focus { border: 1px dotted navy; }"));
  LabelTopic = new QLabel(Tr("Title: "), TopicPanel);
  LabelTopic->setObjectName(QStringLiteral("LabelTopic"));
  LabelTopic->setFont(TahomaBold13());
  edTopic = new QLineEdit(TopicPanel);
  edTopic->setObjectName(QStringLiteral("edTopic"));
  edTopic->setFont(TahomaBold13());
  edTopic->setAccessibleName(Tr("Title"));
  edTopic->setStyleSheet(
      QStringLiteral("QLineEdit { background: rgb(255,255,241); color: rgb(0,48,156); }"));
  sbFind = FlatButton(Tr("Find"), TopicPanel, "sbFind");
  sbFind->setToolTip(Tr("Find"));
  sbWordWrap = FlatButton(Tr("Word Wrap"), TopicPanel, "sbWordWrap");
  sbWordWrap->setCheckable(true);
  sbWordWrap->setChecked(true);
  sbWordWrap->setToolTip(Tr("Word Wrap"));
  auto* topicLayout = new QHBoxLayout(TopicPanel);
  topicLayout->setContentsMargins(8, 4, 6, 4);
  topicLayout->addWidget(LabelTopic);
  topicLayout->addWidget(edTopic, 1);
  topicLayout->addWidget(sbFind);
  topicLayout->addWidget(sbWordWrap);

  RichEdit1 = new TPostEditor(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setAccessibleName(Tr("Text"));

  PanelButtons = new QFrame(this);
  PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
  PanelButtons->setFixedHeight(41);
  PanelButtons->setStyleSheet(QStringLiteral(
      "#PanelButtons { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f9f4, "
      "stop:1 rgb(231,241,231)); } QToolButton { color: navy; font-weight: bold; "
      "padding: 3px 18px; } QToolButton:disabled { color: #a0a8a0; } "
      "QToolButton:focus { border: 1px dotted navy; }"));
  sbSave = FlatButton(Tr("Save"), PanelButtons, "sbSave");
  sbClose = FlatButton(Tr("Close"), PanelButtons, "sbClose");
  auto* buttonLayout = new QHBoxLayout(PanelButtons);
  buttonLayout->setContentsMargins(8, 4, 8, 4);
  buttonLayout->addStretch(1);
  buttonLayout->addWidget(sbSave);
  buttonLayout->addWidget(sbClose);

  // The status label in a line of its own, which a screen reader reads as the status bar.
  auto* statusLine = new QWidget(this);
  ui::MarkStatusBar(*statusLine);
  StatusBar1 = new QLabel(statusLine);
  statusAnnouncer_ = new ui::TStatusAnnouncer(*StatusBar1);
  auto* statusLayout = new QVBoxLayout(statusLine);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  statusLayout->addWidget(StatusBar1);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setAutoFillBackground(true);
  StatusBar1->setStyleSheet(QStringLiteral(
      "QLabel { background: rgb(231,241,231); border-top: 1px solid #b8c8b8; padding: 2px; }"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TopicPanel);
  // Creates PartsBar and its two buttons, which are null until then; it must run before the bar is
  // added to the layout and before the tab order below names the buttons.
  BuildPartsBar();
  layout->addWidget(PartsBar);
  layout->addWidget(RichEdit1, 1);
  layout->addWidget(PanelButtons);
  layout->addWidget(statusLine);

  FindBox = new TFindBox(this);
  // The find box keeps the keyboard: Enter there finds the next match again.
  FindBox->SetFindNext([this](const QString& text) {
    lastFindText_ = text;
    SearchNext();
  });
  BuildPopupMenu();
  Frame = ui::FrameChildWindow(*this, TCaptionButtons{true, true, true}, true);
  // Tab goes from the title to the text (where Tab is typed; Shift+Tab goes back to the
  // title), then to the buttons: the first word typed after the title never lands on a button.
  setTabOrder(edTopic, RichEdit1);
  // Each setTabOrder call puts its second widget directly after its first, so the chain is built
  // from front to back and the calls must keep this order.
  setTabOrder(RichEdit1, sbSave);
  setTabOrder(sbSave, sbClose);
  setTabOrder(sbClose, sbFind);
  setTabOrder(sbFind, sbWordWrap);
  setTabOrder(sbWordWrap, sbPreviousPart);
  setTabOrder(sbPreviousPart, sbNextPart);

  connect(sbFind, &QToolButton::clicked, this, &TForm2::sbFindClick);
  connect(sbSave, &QToolButton::clicked, this, &TForm2::sbSaveClick);
  connect(sbClose, &QToolButton::clicked, this, &TForm2::sbCloseClick);
  connect(sbWordWrap, &QToolButton::clicked, this, &TForm2::sbWordWrapClick);
  connect(RichEdit1, &TPostEditor::textChanged, this, [this] { RichEdit1Change(true); });
  // Colouring follows painting: lines are coloured as the editor asks for them to be redrawn, for
  // example when they scroll into view, and not for the whole post at once.
  connect(RichEdit1, &TPostEditor::updateRequest, this, &TForm2::ColourShownLines);
  connect(RichEdit1, &TPostEditor::imagePasted, this, &TForm2::PasteImage);
  connect(edTopic, &QLineEdit::textChanged, this, [this] { RichEdit1Change(false); });
}

void TForm2::InitEditor() {
  RichEdit1->setLineWrapMode(TPostEditor::WidgetWidth);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->document()->setDocumentMargin(10);
  RichEdit1->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: rgb(255,255,241); color: rgb(17,94,148); }"));
  RichEdit1->viewport()->setMouseTracking(true);
  // The filter is needed on both objects: mouse events reach the viewport of a scroll area, while
  // key events reach the editor itself.
  RichEdit1->viewport()->installEventFilter(this);
  RichEdit1->installEventFilter(this);
  RichEdit1->setContextMenuPolicy(Qt::NoContextMenu);  // the window's own, on release
  setAcceptDrops(true);
  trackChanges_ = true;
}

void TForm2::ShowStatus(const QString& text) {
  StatusBar1->setText(QStringLiteral("  ") + text);
  statusAnnouncer_->Announce();
}

void TForm2::SetSaveEnabled(bool on) {
  sbSave->setEnabled(on);
  host_.SetMainSaveEnabled(on);
}

void TForm2::SetSaveVisible(bool on) {
  sbSave->setVisible(on);
}

// Sets what the modes have in common. Whether Save is shown and enabled is left to the caller,
// which sets it separately.
void TForm2::SetMode(const QString& caption, bool readOnly, const QColor& labelColour) {
  setWindowTitle(caption);
  ShowStatus({});  // nothing said about an earlier post stays
  TopicPanel->show();
  edTopic->setReadOnly(readOnly);
  RichEdit1->setReadOnly(readOnly);
  QPalette palette = LabelTopic->palette();
  palette.setColor(QPalette::WindowText, labelColour);
  LabelTopic->setPalette(palette);
}

void TForm2::ViewPost(const std::string& fileName, const std::string& title,
                      std::optional<TShownGroup> group) {
  if (!PathExists(fileName)) {
    frontEnd_.ShowInfo(ui::TextToBytes(Tr("File does not exist!")) + "\r\n" + fileName);
    return;
  }
  // Tracking goes off before the title and text are filled in; otherwise their change signals
  // would count as edits by the user and enable Save. ResetEditState turns it on again just before
  // the window is shown.
  trackChanges_ = false;
  post_.PostFileName = fileName;
  shownGroup_ = group ? std::move(*group) : CurrentShownGroup(kb_.Catalogue);
  SetMode(Tr("View Post"), true, kNavy);
  edTopic->setText(ui::BytesToText(title));
  SetSaveVisible(false);
  LoadPostText(fileName);
  frontEnd_.SetStatus("showing modal...");
  ShowPostWindow();
  frontEnd_.SetStatus("");
}

void TForm2::EditPost(const std::string& fileName, const std::string& title, int32_t topicIndex,
                      std::optional<TShownGroup> group) {
  if (!PathExists(fileName)) {
    frontEnd_.ShowInfo(ui::TextToBytes(Tr("File does not exist!")) + "\r\n" + fileName);
  }
  trackChanges_ = false;
  // Starts from a fresh record so that nothing of the post opened before carries over. A
  // TopicIndex other than -1 is what later makes ShowPostWindow focus the text and sbSaveClick
  // treat this as an existing post.
  post_ = TOpenPost{};
  post_.PostFileName = fileName;
  post_.TopicIndex = topicIndex;
  shownGroup_ = group ? std::move(*group) : CurrentShownGroup(kb_.Catalogue);
  GuardOpenPost(post_, title);
  SetMode(Tr("Edit Post"), false, kNavy);
  edTopic->setText(ui::BytesToText(title));
  SetSaveVisible(true);
  SetSaveEnabled(false);
  LoadPostText(fileName);
  ShowPostWindow();
}

void TForm2::NewPost() {
  trackChanges_ = false;
  shownGroup_ = CurrentShownGroup(kb_.Catalogue);
  SetMode(Tr("Add new post"), false, kGreen);
  edTopic->clear();
  ShowEditorText({});
  answerPosition_ = -1;
  SetSaveVisible(true);
  SetSaveEnabled(false);
  StartNewPost();
  ShowPostWindow();
}

// Must run before ShowPostWindow, which reads post_.TopicIndex to choose between title and text
// for the focus. The line end is set back to CR LF because newLineEnd_ may still hold that of the
// last post loaded.
void TForm2::StartNewPost() {
  post_ = TOpenPost{};
  newLineEnd_ = TLineEnd::CrLf;
  post_.Guarded = true;
}

void TForm2::NewPostFromClipboard() {
  QString clip = ui::BytesToText(frontEnd_.ClipboardText());
  if (clip.isEmpty())
    return;
  // Line breaks as the post file keeps them (the desktop's clipboard may use bare LF).
  clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The step before has reduced CR LF to LF, so no pair gets a second CR here: "a\r\nb\nc" becomes
  // "a\nb\nc" and then "a\r\nb\r\nc".
  clip.replace(u'\n', QStringLiteral("\r\n"));
  trackChanges_ = false;
  shownGroup_ = CurrentShownGroup(kb_.Catalogue);
  SetMode(Tr("Add new post"), false, kGreen);
  ShowEditorText(clip);
  RichEdit1->moveCursor(QTextCursor::Start);
  answerPosition_ = -1;
  // The title: the first run of the body without CR, CRs at the very start skipped.
  qsizetype from = 0;
  while (from < clip.size() && clip[from] == u'\r')
    ++from;
  qsizetype to = clip.indexOf(u'\r', from);
  if (to < 0)
    to = clip.size();
  // For "Hello\r\nWorld" the search stops at 5 and the title is "Hello"; for "\rAbc\r\nd" it
  // starts at 1, stops at 4 and gives "Abc". Text without a CR becomes the title as a whole.
  edTopic->setText(clip.mid(from, to - from));
  SetSaveVisible(true);
  // Enabled by hand, as the text was put in with tracking off. ResetEditState clears the change
  // flags but leaves the button alone, so the pasted post can be saved without a further edit.
  SetSaveEnabled(true);
  StartNewPost();
  ShowPostWindow();
}

void TForm2::LoadPostText(const std::string& fileName) {
  frontEnd_.SetStatus("Reading file...");
  frontEnd_.ProcessPendingEvents();
  // Set before the text goes in, because PutInEditor asks CodeChoice() how to colour it.
  colourAs_ =
      CodeChoiceOf(shownGroup_, std::string(PostNameOfFile(ExtractFileName(fileName)))).Post;
  std::string bytes = ReadFileStr(fileName);
  notKeptInParts_.clear();
  if (IsPartedPost(bytes.size())) {
    // Taken from the whole post while `bytes` still holds it; the next line moves the bytes into
    // parts_.
    newLineEnd_ = CommonLineEnd(bytes);
    parts_ = std::make_unique<TPostParts>(std::move(bytes));
    // The editor still holds the text of whatever was shown before. Cleared ahead of ShowPart,
    // which keeps the edit of the part shown until then, so that old text is not taken for an edit
    // of this post.
    partChanged_ = false;
    ShowPart(0);
  } else {
    // Dropped before PutInEditor runs, which takes a non-null parts_ to mean that the text is one
    // part of a larger post and then leaves code uncoloured.
    parts_.reset();
    shownPart_ = 0;
    linesBeforeShown_ = 0;
    UpdatePartsBar();
    PutInEditor(bytes, CommonLineEnd(bytes));
  }
  frontEnd_.SetStatus("");
  frontEnd_.ProcessPendingEvents();
}

void TForm2::PutInEditor(std::string_view bytes, TLineEnd newLineEnd) {
  RichEdit1->setUpdatesEnabled(false);
  TEditorLines lines = EditorLinesOf(bytes, newLineEnd);
  newLineEnd_ = lines.NewLineEnd;
  // This position is used only to size the first stage, and must be found before lines.Text is
  // moved away below. answerPosition_ is looked up again in the finished document, where pictures
  // put in by the decoration can shift positions.
  const int answer = FirstAnswerPosition(ui::EditorView(lines.Text));
  TDecorationSettings decoration;
  decoration.HighlightKeywords = host_.HighlightDelphiKeywords();
  decoration.SearchText = host_.SearchText();
  decoration.AttachFolder = AttachFolder();
  // A post in parts is not coloured as code: a part alone does not say where code stands.
  decoration.Code = parts_ ? TCodeChoice{std::string(kNoCodeLanguage), {}} : CodeChoice();
  // The old staged post is destroyed before the new one is made. With the assignment alone, the
  // new one would be constructed first and both would exist for a moment on the same editor. The
  // first stage reaches kShownCharacters past the answer: with the answer at 5000 it covers 5000 +
  // kShownCharacters, and with no answer (-1) just kShownCharacters.
  stagedPost_.reset();
  stagedPost_ =
      std::make_unique<TStagedPost>(*RichEdit1, std::move(lines.Text), decoration,
                                    std::max(answer, 0) + TStagedPost::kShownCharacters,
                                    TStagedPost::kStepCharacters, std::move(lines.Breaks));
  StartCodeColouring(stagedPost_->CodeSetup());
  RichEdit1->setUpdatesEnabled(true);
  // The answer's line is in: the part put in ends at a line end after it.
  answerPosition_ = FirstAnswerPosition(ui::EditorView(ui::EditorTextOf(*RichEdit1->document())));
  QTextCursor cursor(RichEdit1->document());
  cursor.setPosition(std::max(answerPosition_, 0));
  RichEdit1->setTextCursor(cursor);
}

// Does nothing for a post that was not staged, so callers need no check of their own.
void TForm2::FinishPostText() {
  if (stagedPost_)
    stagedPost_->Finish();
}

// Drops the staged post and the parts first, so that nothing of an earlier post is still being put
// into the emptied editor. It does not touch trackChanges_: a caller that is not recording a
// user's edit turns tracking off before the call.
void TForm2::ShowEditorText(const QString& text) {
  stagedPost_.reset();
  parts_.reset();
  shownPart_ = 0;
  linesBeforeShown_ = 0;
  UpdatePartsBar();
  // The editor types with the format of the character its cursor last stood after, also
  // into a cleared document: the text of the next post must not start in an earlier one's
  // colour.
  RichEdit1->clear();
  RichEdit1->setCurrentCharFormat(QTextCharFormat());
  if (!text.isEmpty())
    RichEdit1->setPlainText(text);
  // Cleared before CodeChoice() is called on the next line, so that the "Colour as" choice of an
  // earlier post does not colour this text.
  colourAs_.clear();
  StartCodeColouring(CodeSetupOf(ui::EditorView(text), CodeChoice()));
}

std::string TForm2::AttachFolder() const {
  return AttachFolderOf(shownGroup_.Folder);
}

void TForm2::ScrollToAnswer() {
  if (answerPosition_ < 0) {
    RichEdit1->verticalScrollBar()->setValue(0);
    return;
  }
  RichEdit1->ScrollLineToTop(answerPosition_);
}

void TForm2::ShowPostWindow() {
  // Has to follow the filling of title and text, since from here on each change counts as the
  // user's.
  ResetEditState();
  // Typing goes where it belongs: the title of a new post, else the text.
  const bool newPost = post_.TopicIndex == -1 && !edTopic->isReadOnly();
  (newPost ? static_cast<QWidget*>(edTopic) : RichEdit1)->setFocus();
  // Said once a run, by the window that first shows code without its colours.
  if (const std::string problem = CodeColouringProblemStatus(frontEnd_); !problem.empty())
    ShowStatus(ui::BytesToText(problem));
  // exec() blocks until the window closes. If the window is already open, its contents have just
  // been replaced and the call returns at once, without a second nested event loop.
  if (!isVisible())
    exec();
}

void TForm2::ResetEditState() {
  trackChanges_ = true;
  lastFindText_.clear();
  bodyChanged_ = false;
  titleChanged_ = false;
  // The wrap mode belongs to the editor and outlives a single post, so the button is set from it
  // and not to a fixed default.
  sbWordWrap->setChecked(RichEdit1->lineWrapMode() != TPostEditor::NoWrap);
}

void TForm2::showEvent(QShowEvent* event) {
  if (mainWindow_ != nullptr) {
    const QRect main = mainWindow_->geometry();
    // Leaves 16 pixels at the left, right and bottom of the main window and 42 at the top. A main
    // window at (100, 50) of 1000 x 700 gives (116, 92) and 968 x 642.
    setGeometry(main.left() + 16, main.top() + 42, main.width() - 32, main.height() - 58);
  }
  RichEdit1->setFont(PostTextFont());
  // Measured from the font set on the line before, so the two must stay in this order.
  RichEdit1->setTabStopDistance(PostTabDistance(RichEdit1->font()));
  QDialog::showEvent(event);
  // Put off until the event loop runs again, when the show event has been handled; scrolling here
  // would work on a view not yet laid out at its new size.
  QTimer::singleShot(0, this, &TForm2::ScrollToAnswer);
}

void TForm2::hideEvent(QHideEvent* event) {
  TopicPanel->show();
  trackChanges_ = false;
  QDialog::hideEvent(event);
}

// `body` is true for the editor and false for the title. bodyChanged_ covers the whole post, while
// partChanged_ concerns the part on show, so a change of the title leaves both alone. The check of
// the button avoids telling the main window about Save at every keystroke.
void TForm2::RichEdit1Change(bool body) {
  if (!trackChanges_)
    return;
  (body ? bodyChanged_ : titleChanged_) = true;
  partChanged_ = partChanged_ || body;
  if (!sbSave->isEnabled())
    SetSaveEnabled(true);
}

void TForm2::sbSaveClick() {
  // Until the last stage is in, the document holds only the beginning of the post, and saving it
  // would cut off the rest.
  FinishPostText();
  const QTextDocument& document = *RichEdit1->document();
  // Before anything is written, the user hears of what the code page cannot hold.
  std::vector<char32_t> notKept = ui::CharactersNotKept(edTopic->text());
  std::vector<char32_t> inText = CharactersNotKeptIn(document);
  inText.insert(inText.end(), notKeptInParts_.begin(), notKeptInParts_.end());
  // Merges title, text and earlier parts into one list in which a character appears once, however
  // often it occurs, so the user is asked a single question.
  for (const char32_t c : inText) {
    if (std::ranges::find(notKept, c) == notKept.end())
      notKept.push_back(c);
  }
  if (!AgreeToLoseCharacters(frontEnd_, notKept))
    return;
  TPostChanges changes;
  changes.Title = ui::TextToBytes(edTopic->text());
  // For a post in parts this hands out the joined bytes themselves, not a copy. They must go back
  // through GiveBackBodyBytes on each way out of the save, which is why it is called both in the
  // catch block and right after it.
  changes.Body = TakeBodyBytes();
  changes.BodyChanged = bodyChanged_;
  changes.TitleChanged = titleChanged_;
  // Noted before the save because SavePost works on post_ and can give a new post its index; the
  // steps after the save need to know what it was before.
  const bool newPost = post_.TopicIndex == -1;
  TSaveResult result{};
  try {
    result = SavePost(kb_, post_, changes);
  } catch (...) {
    GiveBackBodyBytes(std::move(changes.Body));  // the text stays to be saved again
    throw;
  }
  GiveBackBodyBytes(std::move(changes.Body));
  // The user chose the version another program wrote, so nothing more of this save applies. The
  // body was given back above, before TakeOutsideVersion replaces the text.
  if (result.ReloadRequested) {
    TakeOutsideVersion();
    return;
  }
  if (!result.Status.empty())
    ShowStatus(ui::BytesToText(result.Status));
  if (!result.Saved)
    return;
  SetSaveEnabled(false);
  // Saved as a new post, a hit of another group is a post of the current group from now on.
  if (ExtractFilePath(post_.PostFileName) != shownGroup_.Folder)
    shownGroup_ = CurrentShownGroup(kb_.Catalogue);
  if (newPost && !colourAs_.empty())
    KeepColourAs();  // the choice made before the post had a name
  // Saved once, the new post is an existing post: the caption says what the window does now.
  if (newPost && post_.TopicIndex != -1)
    setWindowTitle(Tr("Edit Post"));
}

// Reloads the post in the open window, so it has to do what an opening method does: tracking off,
// guard, title, text, then ResetEditState to turn tracking on again. If the catalogue lists no
// title for the post, the one in the title box stays. The status comes last so that loading cannot
// replace it.
void TForm2::TakeOutsideVersion() {
  trackChanges_ = false;
  // The entry of the post's own folder holds the other title.
  const std::string title =
      kb_.Posts()
          .ListedTitle(ExtractFilePath(post_.PostFileName), PostNameOf(post_.PostFileName))
          .value_or(ui::TextToBytes(edTopic->text()));
  GuardOpenPost(post_, title);
  edTopic->setText(ui::BytesToText(title));
  LoadPostText(post_.PostFileName);
  ResetEditState();
  SetSaveEnabled(false);
  ShowStatus(Tr("The text saved by the other program is shown."));
}

// With the find box open, the first call closes just that box and the window stays; Esc therefore
// takes two presses to leave.
void TForm2::sbCloseClick() {
  if (FindBox->isVisible()) {
    FindBox->close();
    return;
  }
  if (sbSave->isVisible() && sbSave->isEnabled() && !AgreeToCloseUnsaved())
    return;
  // Off before the editor is emptied, or the clearing would count as an edit and enable Save
  // again.
  trackChanges_ = false;
  ShowEditorText({});
  SetSaveVisible(false);
  accept();
}

// False keeps the window open, which is also the result of Cancel (-1). After a save the state of
// the Save button decides: if the user declined to lose characters or the post was not saved, the
// button is still enabled and the window stays.
bool TForm2::AgreeToCloseUnsaved() {
  const int answer = frontEnd_.AskChoice(
      ui::TextToBytes(Tr("Post did not saved, close anyway?")), ui::TextToBytes(Tr("Confirmation")),
      {ui::TextToBytes(ui::TrMnemonic("&Save")), ui::TextToBytes(ui::TrMnemonic("Do&n't Save"))},
      kSaveAnswer);
  if (answer == kSaveAnswer) {
    sbSaveClick();
    return !sbSave->isEnabled();  // closes once the post is saved
  }
  return answer == kDontSaveAnswer;
}

// QDialog's own reject() would hide the window at once, without the question about unsaved
// changes. sbCloseClick ends in accept(), so there is no recursion.
void TForm2::reject() {
  sbCloseClick();
}

// The new mode is the opposite of the editor's, not of the button's: a click has already toggled
// the checkable button before this runs, and the method can also be called directly. Tracking is
// off meanwhile so that a change of layout is not taken for an edit.
void TForm2::sbWordWrapClick() {
  trackChanges_ = false;
  const bool wrap = RichEdit1->lineWrapMode() == TPostEditor::NoWrap;
  RichEdit1->setLineWrapMode(wrap ? TPostEditor::WidgetWidth : TPostEditor::NoWrap);
  sbWordWrap->setChecked(wrap);
  trackChanges_ = true;
}

// The post is completed first and the event is then offered to the handlers, which may rely on the
// whole text being there. A handler that returns true consumes the event, so the editor never sees
// it; anything else goes on to QDialog.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RichEdit1 || watched == RichEdit1->viewport()) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:  // shortcuts act before the key reaches the editor
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::DragEnter:
      case QEvent::Drop:
        FinishPostText();  // what the user does acts on the whole post
        break;
      default:
        break;
    }
  }
  if (watched == RichEdit1->viewport() && HandleViewportEvent(event))
    return true;
  if ((watched == RichEdit1 || watched == RichEdit1->viewport()) && HandleDragEvent(event))
    return true;
  // Keys are taken from the editor only, not from its viewport. The type is tested before the
  // cast, which is valid for key events alone.
  if (watched == RichEdit1 && event->type() == QEvent::KeyPress &&
      RichEdit1KeyDown(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace brindle::postwindow
