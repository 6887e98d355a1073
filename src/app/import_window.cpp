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
#include "ui/text_bridge.h"
#include "util/frontend.h"

namespace brindle::app {

using ui::Tr;

TFormImport::TFormImport(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget* parent)
    : QDialog(parent), kb_(kb), frontEnd_(frontEnd) {
  setObjectName(QStringLiteral("FormImport"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  auto* label3 = new QLabel(Tr("Import from? "), this);
  label3->setObjectName(QStringLiteral("Label3"));
  edPath = new QLineEdit(this);
  edPath->setObjectName(QStringLiteral("edPath"));
  sbSelectPath = new QToolButton(this);
  sbSelectPath->setObjectName(QStringLiteral("sbSelectPath"));
  sbSelectPath->setAutoRaise(true);
  sbSelectPath->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  sbSelectPath->setToolTip(Tr("Please select the import directory"));
  MemoSrc = new QPlainTextEdit(this);
  MemoSrc->setObjectName(QStringLiteral("MemoSrc"));
  MemoSrc->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(MemoSrc);
  splitter->addWidget(Memo1);
  splitter->setChildrenCollapsible(false);
  sbStartImport = new QPushButton(Tr("Import now"), this);
  sbStartImport->setObjectName(QStringLiteral("sbStartImport"));
  sbClose = new QPushButton(Tr("Close"), this);
  sbClose->setObjectName(QStringLiteral("sbClose"));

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
  resize(715, 532);

  connect(sbSelectPath, &QToolButton::clicked, this, &TFormImport::sbSelectPathClick);
  connect(sbStartImport, &QPushButton::clicked, this, &TFormImport::sbStartImportClick);
  connect(sbClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormImport::OpenImportWindow() {
  const QString group = ui::BytesToText(kb_.Catalogue.GroupName());
  if (kb_.Catalogue.IsReadOnlyGroup()) {
    frontEnd_.ShowInfo(ui::TextToBytes(Tr("Cannot import to this group {%1}!").arg(group)));
    return;
  }
  setWindowTitle(Tr("Import to group: { %1 }").arg(group));
  exec();
}

void TFormImport::sbSelectPathClick() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, Tr("Please select the import directory"), edPath->text(), QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty())
    LoadSourceList(folder);
}

void TFormImport::LoadSourceList(const QString& folder) {
  edPath->setText(folder);
  MemoSrc->clear();
  QStringList lines;
  for (const std::string& line : ReadSourceIndex(ui::TextToPath(folder))) {
    lines << ui::BytesToText(line);
  }
  MemoSrc->setPlainText(lines.join(u'\n'));
}

void TFormImport::AddLogLine(const std::string& line) {
  Memo1->appendPlainText(ui::BytesToText(line));
}

void TFormImport::sbStartImportClick() {
  // The lines as a memo counts them: none for an empty text, no empty line after a final
  // line break.
  std::vector<std::string> sourceLines;
  QStringList lines = MemoSrc->toPlainText().split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  for (const QString& line : lines)
    sourceLines.push_back(ui::TextToBytes(line));
  const std::string source = ui::TextToPath(edPath->text().trimmed());
  const auto log = [this](const std::string& line) { AddLogLine(line); };
  const auto clearLog = [this] { Memo1->clear(); };
  ImportPosts(kb_, source, sourceLines, log, clearLog);
  CopyAttachments(kb_, source, log);
  kb_.TopicList.RefreshTopicView(true);
}

}  // namespace brindle::app
