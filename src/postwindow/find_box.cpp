/*
 * Builds the find window and passes the typed text to a callback; it does no searching itself. The
 * owner has to supply the callback through SetFindNext before "Find Next" has any effect. That
 * button does not close the window, so the same text can be searched for again by pressing it
 * repeatedly.
 */
#include "postwindow/find_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/text_bridge.h"
#include "ui/vista_form.h"

namespace brindle::postwindow {

using ui::Tr;

TFindBox::TFindBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FindBox"));
  setWindowTitle(Tr("Find"));
  setModal(false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  // The controls have this dialog as parent and are deleted with it, so the raw pointers own
  // nothing.
  auto* label = new QLabel(Tr("Find:"), this);
  FindDialogText = new QLineEdit(this);
  FindDialogText->setObjectName(QStringLiteral("FindDialogText"));
  FindDialogText->setMinimumWidth(240);
  label->setBuddy(FindDialogText);
  btFindNext = new QPushButton(Tr("Find Next"), this);
  btFindNext->setObjectName(QStringLiteral("btFindNext"));
  btFindNext->setDefault(true);
  btFindCancel = new QPushButton(Tr("Cancel"), this);
  btFindCancel->setObjectName(QStringLiteral("btFindCancel"));

  auto* textRow = new QHBoxLayout;
  textRow->addWidget(label);
  textRow->addWidget(FindDialogText, 1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(btFindNext);
  buttonRow->addWidget(btFindCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(textRow);
  layout->addLayout(buttonRow);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
  Frame = ui::FrameChildWindow(*this, TCaptionButtons{false, false, true}, false);

  connect(btFindNext, &QPushButton::clicked, this, &TFindBox::btFindNextClick);
  connect(btFindCancel, &QPushButton::clicked, this, &TFindBox::btFindCancelClick);
}

void TFindBox::SetStayOnTop(bool on) {
  // Must be read before the flag changes, as isVisible() would be false afterwards; a box that was
  // hidden stays hidden.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible)
    show();  // changing a window's flags hides it
}

void TFindBox::btFindNextClick() {
  const QString text = FindDialogText->text();
  // Trimming is only for the test. Calling an empty std::function would throw, hence the second
  // check.
  if (text.trimmed().isEmpty() || !findNext_)
    return;
  findNext_(text);
}

void TFindBox::btFindCancelClick() {
  close();
}

// Runs on every show, including the one in SetStayOnTop, so typing goes to the text field again.
void TFindBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FindDialogText->setFocus();
}

}  // namespace brindle::postwindow
