#include "ui/qt_frontend.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>

#include "ui/form_translator.h"
#include "ui/text_bridge.h"
#include "util/trash.h"
#include "util/version.h"

namespace brindle::ui {

namespace {

QString CaptionOrTitle(const std::string& caption) {
  return caption.empty() ? QString::fromUtf8(kProgramTitle) : BytesToText(caption);
}

// A web or mail address; local paths begin with "/" (or a drive letter in older posts).
bool LooksLikeUrl(const std::string& target) {
  // An "@" counts as a mail address only when the target doesn't begin with "/", so "/home/a@b"
  // stays a path.
  return target.find("://") != std::string::npos || target.rfind("www.", 0) == 0 ||
         target.rfind("mailto:", 0) == 0 ||
         (!target.empty() && target[0] != '/' && target.find('@') != std::string::npos);
}

// The standard buttons in the user's language (Qt's own translations are not loaded) with
// their underlined letters (QMessageBox answers a button's letter alone, as with Alt), and
// the text wide enough that the title bar shows the whole caption beside the frame's buttons.
void PrepareMessageBox(QMessageBox& box) {
  const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
      {QMessageBox::Yes, "&Yes"},
      {QMessageBox::No, "&No"},
      {QMessageBox::Ok, "OK"},
      {QMessageBox::Cancel, "&Cancel"}};
  for (const auto& [button, text] : texts) {
    if (QAbstractButton* shown = box.button(button))
      shown->setText(TrMnemonic(text));
  }
  // A row of its own under the others holds the width: a minimum width on the text itself
  // would take the place of the text's own width, and cut a longer text.
  const int captionWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(captionWidth + 120, 0), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Shows a message box with one OK button.
void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const std::string& text,
                 const std::string& caption) {
  QMessageBox box(icon, CaptionOrTitle(caption), BytesToText(text), QMessageBox::Ok, parent);
  PrepareMessageBox(box);
  box.exec();
}

}  // namespace

void TQtFrontEnd::SetStatus(const std::string& text) {
  if (statusSink_)
    statusSink_(BytesToText(text));
}

void TQtFrontEnd::ShowInfo(const std::string& text, const std::string& caption) {
  ShowMessage(dialogParent_, QMessageBox::Information, text, caption);
}

void TQtFrontEnd::ShowError(const std::string& text, const std::string& caption) {
  ShowMessage(dialogParent_, QMessageBox::Critical, text, caption);
}

bool TQtFrontEnd::AskYesNo(const std::string& text, const std::string& caption, bool defaultYes) {
  QMessageBox box(QMessageBox::Question, CaptionOrTitle(caption), BytesToText(text),
                  QMessageBox::Yes | QMessageBox::No, dialogParent_);
  box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  PrepareMessageBox(box);
  return box.exec() == QMessageBox::Yes;
}

int TQtFrontEnd::AskChoice(const std::string& text, const std::string& caption,
                           const std::vector<std::string>& choices, int defaultChoice) {
  QMessageBox box(QMessageBox::Question, CaptionOrTitle(caption), BytesToText(text),
                  QMessageBox::NoButton, dialogParent_);
  std::vector<QAbstractButton*> buttons;
  for (const std::string& choice : choices)
    buttons.push_back(box.addButton(BytesToText(choice), QMessageBox::AcceptRole));
  if (defaultChoice >= 0 && defaultChoice < static_cast<int>(buttons.size()))
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[static_cast<size_t>(defaultChoice)]));
  box.addButton(QMessageBox::Cancel);
  PrepareMessageBox(box);
  box.exec();
  const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return chosen == buttons.end() ? -1 : static_cast<int>(chosen - buttons.begin());
}

bool TQtFrontEnd::AskText(const std::string& caption, const std::string& prompt,
                          std::string& answer, bool hidden) {
  QInputDialog dialog(dialogParent_);
  dialog.setWindowTitle(CaptionOrTitle(caption));
  dialog.setLabelText(BytesToText(prompt));
  dialog.setTextValue(BytesToText(answer));
  dialog.setTextEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  dialog.setOkButtonText(ui::Tr("OK"));
  dialog.setCancelButtonText(ui::Tr("Cancel"));
  // Wide enough for the whole caption in the title bar, beside the frame's buttons. The
  // dialog's layout sets its minimum size, so the width goes to the text field.
  const int captionWidth = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle());
  if (auto* field = dialog.findChild<QLineEdit*>())
    field->setMinimumWidth(captionWidth * 5 / 4 + 120);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  answer = TextToBytes(dialog.textValue());
  return true;
}

// Handlers of waiting events run inside this call, so the caller's state may have changed when it
// returns.
void TQtFrontEnd::ProcessPendingEvents() {
  QApplication::processEvents();
}

void TQtFrontEnd::OpenPath(const std::string& target) {
  if (!LooksLikeUrl(target)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(PathToText(target)));
    return;
  }
  const QUrl url = QUrl::fromUserInput(BytesToText(target));
  // The browser program below is tried only for a valid address with a scheme that the desktop
  // reported it couldn't open.
  if (!url.isValid() || url.scheme().isEmpty() || QDesktopServices::openUrl(url))
    return;
  // The address begins with its scheme, so the browser never reads it as an option.
  QProcess::startDetached(QStringLiteral("x-www-browser"), {url.toString(QUrl::FullyEncoded)});
}

std::string TQtFrontEnd::ClipboardText() {
  return TextToBytes(QGuiApplication::clipboard()->text());
}

void TQtFrontEnd::RequestEnd() {
  TFrontEnd::RequestEnd();
  // Queued, so the code that asked for the end finishes first and quit runs from the event loop.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TQtFrontEnd::GroupChanged() {
  if (groupChanged_)
    groupChanged_();
}

void TQtFrontEnd::TopicViewChanged() {
  if (topicViewChanged_)
    topicViewChanged_();
}

void TQtFrontEnd::LongOperationChanged() {
  if (longOperationChanged_)
    longOperationChanged_();
}

}  // namespace brindle::ui
