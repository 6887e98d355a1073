/*
 * Finds the guide's Markdown file and shows it in a text browser whose pictures are scaled to the
 * window. The path for ShowGuide can come from GuideFileIn, tried on each of the GuideFolders in
 * turn. ShowGuide and each resize run FitPictures, which starts from the picture files' own sizes,
 * so a picture that was shrunk grows again with the window.
 */
#include "app/guide_window.h"

#include <QAction>
#include <QImageReader>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/text_bridge.h"
#include "ui/vista_form.h"
#include "util/files.h"
#include "util/program_folder.h"

namespace brindle::app {

std::vector<std::string> GuideFolders() {
  std::vector<std::string> folders;
  // The path is joined as plain text, so the installed folder must end in a slash. Without one
  // only the source tree's folder is listed.
  if (const std::string shipped = InstalledDataFolder(); !shipped.empty())
    folders.push_back(shipped + "../doc/brindle/");
  folders.push_back(BRINDLE_DOCS_DIR);
  return folders;
}

std::string GuideFileIn(const std::string& folder, const std::string& language) {
  // Candidates in order of preference; USER-GUIDE.md comes last for every language, as the
  // fallback.
  std::vector<std::string> names;
  if (language == "Chinese.lng")
    names.push_back("USER-GUIDE.zh.md");
  names.push_back("USER-GUIDE.md");
  for (const std::string& name : names) {
    if (PathExists(folder + name))
      return folder + name;
  }
  return {};
}

TGuideWindow::TGuideWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GuideWindow"));
  setWindowTitle(ui::Tr("User's Guide"));
  setModal(false);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("GuideText"));
  browser_->setOpenExternalLinks(true);
  browser_->setAccessibleName(ui::Tr("User's Guide"));
  // A keyboard cursor: Down and Up move line by line, and a screen reader reads each line.
  browser_->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("GuideFind"));
  find_->setAccessibleName(ui::Tr("Find"));
  find_->setPlaceholderText(ui::Tr("Find"));
  find_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  layout->addWidget(find_);
  connect(find_, &QLineEdit::returnPressed, this, &TGuideWindow::FindNext);
  auto* showFind = new QAction(this);
  showFind->setShortcut(QKeySequence::Find);
  connect(showFind, &QAction::triggered, this, [this] {
    find_->show();
    find_->setFocus();
    find_->selectAll();
  });
  auto* findAgain = new QAction(this);
  findAgain->setShortcut(QKeySequence::FindNext);
  connect(findAgain, &QAction::triggered, this, &TGuideWindow::FindNext);
  addActions({showFind, findAgain});
  resize(820, 720);
  frame_ = ui::FrameChildWindow(*this, TCaptionButtons{true, true, true}, true);
}

// find() searches on from the cursor and selects the match, so repeated calls step through the
// guide. A failed search is tried once more from the start; if that fails too, the cursor stays
// there.
bool TGuideWindow::FindNext() {
  const QString text = find_->text();
  if (text.isEmpty())
    return false;
  if (browser_->find(text))
    return true;
  // From the top again.
  browser_->moveCursor(QTextCursor::Start);
  return browser_->find(text);
}

void TGuideWindow::ShowGuide(const std::string& path) {
  // The pictures' paths are relative to the guide's own folder.
  browser_->setSource(QUrl::fromLocalFile(ui::PathToText(path)), QTextDocument::MarkdownResource);
  show();
  // A window that is already open gets no resize event for a new guide, so the pictures are fitted
  // here, after show() has given the text its width.
  FitPictures();
  raise();
  activateWindow();
}

void TGuideWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);  // the layout has sized the text already
  FitPictures();
}

void TGuideWindow::FitPictures() {
  QTextDocument* document = browser_->document();
  const int room = browser_->viewport()->width() - 2 * static_cast<int>(document->documentMargin());
  if (room <= 0)
    return;
  struct TPicture {
    int Position;
    int Length;
    QTextImageFormat Format;
  };
  // Collected first and changed afterwards, because setCharFormat alters the fragments that the
  // iterators walk.
  std::vector<TPicture> pictures;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().isImageFormat())
        pictures.push_back(
            {fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
    }
  }
  for (TPicture& picture : pictures) {
    const QString file = browser_->source().resolved(QUrl(picture.Format.name())).toLocalFile();
    const QSize natural = QImageReader(file).size();
    // A file that is missing or cannot be read as a picture gives an empty size and keeps its
    // format.
    if (natural.isEmpty())
      continue;
    const int width = std::min(natural.width(), room);
    // Skipping a width that is already set spares the text a needless new layout.
    if (picture.Format.width() == width)
      continue;
    picture.Format.setWidth(width);
    // A picture of 1600 x 900 with room for 800 becomes 800 x 450; the cast keeps the division
    // from dropping fractions.
    picture.Format.setHeight(static_cast<double>(natural.height()) * width / natural.width());
    QTextCursor cursor(document);
    cursor.setPosition(picture.Position);
    cursor.setPosition(picture.Position + picture.Length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(picture.Format);
  }
}

}  // namespace brindle::app
