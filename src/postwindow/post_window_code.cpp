// The post window's code colouring: which language colours the post, the "Colour as" menu,
// and the lines shown coloured first.
#include <QActionGroup>
#include <QMenu>
#include <QScrollBar>

#include "catalogue/knowledge_base.h"
#include "posttext/code_choice.h"
#include "posttext/code_languages.h"
#include "postwindow/code_colouring.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "ui/text_bridge.h"
#include "util/error_text.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/post_files.h"

namespace brindle::postwindow {

// The two fixed choices are made here and the languages join when the submenu first opens. The
// actions share one exclusive group, so a single choice is checked at a time. Each action keeps
// its language as data, and "Automatic" keeps an empty string.
void TForm2::BuildColourAsMenu() {
  mnColourAs = PopupMenu1->addMenu(QStringLiteral("Colour as"));
  mnColourAs->setObjectName(QStringLiteral("mnColourAs"));
  auto* choices = new QActionGroup(mnColourAs);
  const auto add = [this, choices](const QString& caption, const std::string& language) {
    QAction* action = mnColourAs->addAction(caption);
    action->setCheckable(true);
    action->setData(QString::fromStdString(language));
    choices->addAction(action);
    connect(action, &QAction::triggered, this, [this, language] { ColourAsClick(language); });
  };
  add(QStringLiteral("Automatic"), "");
  add(QStringLiteral("None"), std::string(kNoCodeLanguage));
  connect(mnColourAs, &QMenu::aboutToShow, this, [this, add] {
    // The languages are names, not texts to translate, and are looked up only when the menu
    // is first opened (which reads the colouring library's list).
    if (mnColourAs->actions().size() == 2) {
      // The separator also raises the count from 2 to 3, so this block runs once even if no
      // language is listed. Another fixed choice above would need the 2 changed.
      mnColourAs->addSeparator();
      for (const TChoosableLanguage& language : ChoosableLanguages())
        add(QString::fromStdString(language.Name), language.Name);
    }
    for (QAction* action : mnColourAs->actions()) {
      if (action->isCheckable())
        action->setChecked(action->data().toString().toStdString() == colourAs_);
    }
  });
}

TCodeChoice TForm2::CodeChoice() const {
  return {colourAs_, shownGroup_.CodeLanguage};
}

void TForm2::StartCodeColouring(const TCodeSetup& setup) {
  if (codeColouring_ != nullptr) {
    codeColouring_->Restart(setup);
  } else {
    codeColouring_ = new TCodeColouring(*RichEdit1->document(), setup);
  }
  ColourShownLines();
}

void TForm2::ColourShownLines() {
  if (codeColouring_ == nullptr)
    return;
  // The points are the viewport's top left corner and the one just below its last row, so a bottom
  // line that is partly visible is coloured too.
  const QTextBlock first = RichEdit1->cursorForPosition(QPoint(0, 0)).block();
  const QTextBlock last =
      RichEdit1->cursorForPosition(QPoint(0, RichEdit1->viewport()->height())).block();
  codeColouring_->ColourShown(first, last);
}

bool TForm2::KeepColourAs() {
  // False means that the post has no name or lies outside the shown group's folder. A failed write
  // is reported and still gives true.
  const std::string name(PostNameOfFile(ExtractFileName(post_.PostFileName)));
  if (name.empty() || ExtractFilePath(post_.PostFileName) != shownGroup_.Folder)
    return false;
  try {
    const TWriteLock lock = kb_.LockForWriting();
    kb_.Posts().SetCodeLanguage(lock, shownGroup_.Folder, name, colourAs_);
  } catch (const EFileError& error) {
    frontEnd_.ShowError(UserErrorText(error, frontEnd_));
  }
  return true;
}

void TForm2::ColourAsClick(const std::string& language) {
  colourAs_ = language;
  const bool stored = KeepColourAs();
  // Reading the file again would discard unsaved typing, so a changed body is only recoloured in
  // place, further down.
  if (stored && !bodyChanged_ && PathExists(post_.PostFileName)) {
    // The post as shown: read again with its keyword colours for the new language, at the
    // same place.
    const int top = RichEdit1->verticalScrollBar()->value();
    // Loading must not count as the user's edit. The earlier value is put back afterwards.
    const bool track = trackChanges_;
    trackChanges_ = false;
    LoadPostText(post_.PostFileName);
    // The text must be complete before scrolling, as a scroll bar limits its value to the present
    // range.
    FinishPostText();
    RichEdit1->verticalScrollBar()->setValue(top);
    trackChanges_ = track;
    return;
  }
  FinishPostText();
  StartCodeColouring(
      CodeSetupOf(ui::EditorView(ui::EditorTextOf(*RichEdit1->document())), CodeChoice()));
}

}  // namespace brindle::postwindow
