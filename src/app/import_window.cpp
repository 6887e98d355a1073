/*
 * Builds the import window and runs an import from it. A folder, chosen or typed, goes through
 * LoadSourceList, which puts the lines of its index.txt into the left text area. Starting the
 * import hands that area's text to ImportNow, so edits made there count and the file is not read
 * again. The report goes to the right area through TMemoLog. loadedFrom_ ties the path field to
 * the list and decides whether the list must be loaded first.
 */
#include "app/import_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/knowledge_base.h"
#include "import/folder_import.h"
#include "import/source_folder.h"
#include "ui/menu_mnemonics.h"
#include "ui/text_bridge.h"
#include "ui/vista_form.h"
#include "util/files.h"
#include "util/frontend.h"

namespace brindle::app {

using ui::Tr;

TFormImport::TFormImport(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget* parent)
    : QDialog(parent), kb_(kb), frontEnd_(frontEnd) {
  setObjectName(QStringLiteral("FormImport"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  auto* label3 = new QLabel(QStringLiteral("Import from? "), this);
  label3->setObjectName(QStringLiteral("Label3"));
  edPath = new QLineEdit(this);
  edPath->setObjectName(QStringLiteral("edPath"));
  sbSelectPath = new QToolButton(this);
  sbSelectPath->setObjectName(QStringLiteral("sbSelectPath"));
  sbSelectPath->setAutoRaise(true);
  sbSelectPath->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  sbSelectPath->setToolTip(Tr("Please select the import directory"));
  sbSelectPath->setAccessibleName(Tr("Choose the folder"));
  MemoSrc = new QPlainTextEdit(this);
  MemoSrc->setObjectName(QStringLiteral("MemoSrc"));
  MemoSrc->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoSrc->setAccessibleName(Tr("Posts to import"));
  MemoSrc->setTabChangesFocus(true);  // Tab walks the window's controls
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setAccessibleName(Tr("Import report"));
  Memo1->setTabChangesFocus(true);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(MemoSrc);
  splitter->addWidget(Memo1);
  splitter->setChildrenCollapsible(false);
  sbStartImport = new QPushButton(QStringLiteral("Import now"), this);
  sbStartImport->setObjectName(QStringLiteral("sbStartImport"));
  sbClose = new QPushButton(QStringLiteral("Close"), this);
  sbClose->setObjectName(QStringLiteral("sbClose"));

  // Alt and a letter: the path field, Import now, Close. The captions are the designed ones;
  // the window's translation translates them and keeps each letter.
  const QStringList captions =
      ui::WithMnemonics({label3->text(), sbStartImport->text(), sbClose->text()});
  // The indexes follow the order in which the captions were passed: 0 the label, 1 Import now, 2
  // Close. The letters were picked together, so a new control with a caption belongs in the same
  // call.
  label3->setText(captions[0]);
  // A label takes no focus itself; its Alt letter works only through the buddy, here the path
  // field.
  label3->setBuddy(edPath);
  sbStartImport->setText(captions[1]);
  sbClose->setText(captions[2]);

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(label3);
  pathRow->addWidget(edPath, 1);
  pathRow->addWidget(sbSelectPath);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(sbStartImport);
  buttonRow->addWidget(sbClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addLayout(pathRow);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttonRow);
  Frame = ui::FrameChildWindow(*this, TCaptionButtons{false, true, true}, true);
  resize(715, 532);

  connect(sbSelectPath, &QToolButton::clicked, this, &TFormImport::sbSelectPathClick);
  connect(sbStartImport, &QPushButton::clicked, this, &TFormImport::sbStartImportClick);
  // Closing only hides the dialog, which is why path, list and log are still there at the next
  // opening.
  connect(sbClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(edPath, &QLineEdit::returnPressed, this, [this] { LoadSourceList(edPath->text()); });
  // Enter in the path field loads the list; it does not press a default button.
  sbStartImport->setAutoDefault(false);
  // Push buttons in a QDialog are auto-default unless told otherwise, so each of the two has to be
  // switched off.
  sbClose->setAutoDefault(false);
}

namespace {

// The import window's log: its right-hand text area.
class TMemoLog final : public TImportLog {
 public:
  // Keeps a reference to the text area, so the log must not outlive it; sbStartImportClick makes
  // one on the stack for a single import.
  explicit TMemoLog(QPlainTextEdit& memo) : memo_(memo) {}
  void Clear() override { memo_.clear(); }
  // appendPlainText starts a new paragraph for each call, so `line` needs no line end of its own.
  void Add(const std::string& line) override { memo_.appendPlainText(ui::BytesToText(line)); }

 private:
  QPlainTextEdit& memo_;
};

}  // namespace

void TFormImport::OpenImportWindow() {
  if (!MayImportInto(kb_))
    return;
  // Set at each opening, since the current group may have changed since the last one.
  setWindowTitle(Tr("Import to group: { %1 }").arg(ui::BytesToText(kb_.Catalogue.GroupName())));
  exec();
}

void TFormImport::sbSelectPathClick() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, Tr("Please select the import directory"), edPath->text(), QFileDialog::ShowDirsOnly);
  // A cancelled chooser gives an empty string; the path and the list then stay as they were.
  if (!folder.isEmpty())
    LoadSourceList(folder);
}

bool TFormImport::LoadSourceList(const QString& folder, bool reportMissing) {
  edPath->setText(folder);
  MemoSrc->clear();
  // Set before the index is looked for, so a folder without one also counts as loaded and
  // sbStartImportClick does not look there again. It is kept trimmed because it is compared with
  // the trimmed text of the field.
  loadedFrom_ = folder.trimmed();
  const std::string path = WithTrailingSlash(ui::TextToPath(loadedFrom_));
  const std::string index = TSourceFolder(path).Find("index.txt");
  if (index.empty()) {
    if (reportMissing)
      frontEnd_.ShowError(frontEnd_.TrFormat("Cannot open file %s", {path + "index.txt"}));
    return false;
  }
  QStringList lines;
  for (const std::string& line : SplitSourceLines(ReadFileStr(index))) {
    lines << ui::BytesToText(line);
  }
  MemoSrc->setPlainText(lines.join(u'\n'));
  return true;
}

void TFormImport::sbStartImportClick() {
  // A typed path has not been read yet: its list is what gets imported. A path without an
  // index leaves the list empty, and the import below says so in the log.
  if (edPath->text().trimmed() != loadedFrom_)
    LoadSourceList(edPath->text(), false);
  // The log writes straight into Memo1 and only has to live until ImportNow returns.
  TMemoLog log(*Memo1);
  ImportNow(kb_, ui::TextToPath(edPath->text()),
            SplitSourceLines(ui::TextToBytes(MemoSrc->toPlainText())), log);
}

}  // namespace brindle::app
