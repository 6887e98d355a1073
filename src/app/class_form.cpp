/*
 * Builds the new-group dialog by hand, keeps the folder edit in step with the name, and lets OK
 * through only when the checks pass. The folder is filled through FolderForName as long as
 * folderTyped_ is false; typing a folder sets the flag. The getters read the live controls, so a
 * caller has to fetch the name, folder and language before ClearAfterCreate empties them.
 */
#include "app/class_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "catalogue/group_commands.h"
#include "posttext/code_languages.h"
#include "ui/text_bridge.h"
#include "ui/vista_form.h"
#include "util/kept_characters.h"

namespace brindle::app {

using ui::Tr;

namespace {

constexpr int kContentWidth = 348;  // the controls' width inside the margins

}  // namespace

TClassForm::TClassForm(const TGroupCatalogue& catalogue, TFrontEnd& frontEnd, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), frontEnd_(frontEnd) {
  setObjectName(QStringLiteral("ClassForm"));
  setWindowTitle(Tr("Create New Group"));
  auto* label1 = new QLabel(Tr("Please input a group name:"), this);
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  auto* label4 = new QLabel(Tr("Hint: This name will show in GROUP menu."), this);
  auto* label2 = new QLabel(Tr("Saving folder:"), this);
  edFolder = new QLineEdit(this);
  edFolder->setObjectName(QStringLiteral("edFolder"));
  label1->setBuddy(edName);  // the fields' names for a screen reader
  label2->setBuddy(edFolder);
  auto* label3 = new QLabel(Tr("Hint: All posts of the group will save to this folder."), this);
  label3->setWordWrap(true);
  for (QLabel* hint : {label4, label3})
    hint->setStyleSheet(QStringLiteral("color: #505050"));
  auto* label5 = new QLabel(Tr("Code language:"), this);
  cbCodeLanguage = new QComboBox(this);
  cbCodeLanguage->setObjectName(QStringLiteral("cbCodeLanguage"));
  // The entry for no language carries an empty string as its data, which CodeLanguage returns;
  // showEvent counts on it being the sole entry at first.
  cbCodeLanguage->addItem(Tr("None"), QString());
  label5->setBuddy(cbCodeLanguage);
  auto* okBtn = new QPushButton(Tr("OK"), this);
  okBtn->setObjectName(QStringLiteral("OKBtn"));
  okBtn->setDefault(true);
  auto* cancelBtn = new QPushButton(Tr("Cancel"), this);
  cancelBtn->setObjectName(QStringLiteral("CancelBtn"));

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setVerticalSpacing(6);
  layout->addWidget(label1, 0, 0, 1, 3);
  layout->addWidget(edName, 1, 0, 1, 3);
  layout->addWidget(label4, 2, 0, 1, 3);
  layout->setRowMinimumHeight(3, 8);
  layout->addWidget(label2, 4, 0, 1, 3);
  layout->addWidget(edFolder, 5, 0, 1, 3);
  layout->addWidget(label3, 6, 0, 1, 3);
  layout->addWidget(label5, 7, 0);
  layout->addWidget(cbCodeLanguage, 7, 1, 1, 2);
  layout->setRowMinimumHeight(8, 10);
  layout->addWidget(okBtn, 9, 1);
  layout->addWidget(cancelBtn, 9, 2);
  layout->setColumnStretch(0, 1);
  // The size is taken once the frame is in place, and again at each change of look, because it
  // includes the layout's margins.
  Frame = ui::FrameChildWindow(*this, TCaptionButtons{false, false, true}, false);
  FitSize();
  connect(Frame, &ui::TVistaForm::lookChanged, this, &TClassForm::FitSize);

  // textEdited comes from the user's edits and not from setText, so filling the folder here does
  // not mark it as typed.
  connect(edName, &QLineEdit::textEdited, this, [this](const QString& name) {
    if (!folderTyped_)
      edFolder->setText(FolderForName(name));
  });
  // Emptying the folder by hand clears the flag, and the next edit of the name fills it again.
  connect(edFolder, &QLineEdit::textEdited, this,
          [this](const QString& folder) { folderTyped_ = !folder.isEmpty(); });
  connect(okBtn, &QPushButton::clicked, this, &TClassForm::OKBtnClick);
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// A list that already holds more than the first entry is left alone, so the choice survives a
// reopening.
void TClassForm::showEvent(QShowEvent* event) {
  // The languages are read from the colouring library when the dialog is first shown.
  if (cbCodeLanguage->count() == 1) {
    for (const TChoosableLanguage& language : ChoosableLanguages())
      cbCodeLanguage->addItem(QString::fromStdString(language.Name),
                              QString::fromStdString(language.Name));
  }
  QDialog::showEvent(event);
  edName->setFocus();
  edName->selectAll();
}

std::string TClassForm::CodeLanguage() const {
  return cbCodeLanguage->currentData().toString().toStdString();
}

// clear() emits no textEdited, so the flag has to be reset here for the folder to follow the next
// name.
void TClassForm::ClearAfterCreate() {
  edName->clear();
  edFolder->clear();
  cbCodeLanguage->setCurrentIndex(0);
  folderTyped_ = false;
}

// Replaces first and trims after: " C++: tips." becomes " C++_ tips." and then "C++_ tips". A name
// of only blanks and dots gives an empty folder.
QString TClassForm::FolderForName(const QString& name) {
  QString folder = name;
  for (QChar& c : folder) {
    if (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c))
      c = u'_';
  }
  qsizetype from = 0;
  qsizetype to = folder.size();
  while (from < to && (folder[from] == u' ' || folder[from] == u'.'))
    ++from;
  while (to > from && (folder[to - 1] == u' ' || folder[to - 1] == u'.'))
    --to;
  return folder.mid(from, to - from);
}

// With side margins of 16 the width is 348 + 16 + 16 = 380; the height is what the layout asks
// for.
void TClassForm::FitSize() {
  const QMargins margins = layout()->contentsMargins();
  setFixedSize(kContentWidth + margins.left() + margins.right(), sizeHint().height());
}

std::string TClassForm::GroupNameBytes() const {
  return ui::TextToBytes(edName->text().trimmed());
}

std::string TClassForm::FolderBytes() const {
  return ui::TextToBytes(edFolder->text().trimmed());
}

// CheckNewGroup runs only after the user has agreed to lose characters, and it gets the same
// trimmed bytes that the getters return after OK.
void TClassForm::OKBtnClick() {
  // The name and the folder are stored in the groups file: the user is told first what the
  // code page cannot hold.
  if (AgreeToLoseCharacters(frontEnd_, ui::CharactersNotKept(edName->text() + edFolder->text())) &&
      CheckNewGroup(catalogue_, GroupNameBytes(), FolderBytes(), frontEnd_)) {
    accept();
  }
}

}  // namespace brindle::app
