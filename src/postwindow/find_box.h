// TFindBox: the small non-modal find window of the post window, kept above the other
// windows. "Find Next" (the default button, so Enter presses it) asks its owner to search;
// "Cancel" and Esc close it.
#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace brindle::ui {
class TVistaForm;
}  // namespace brindle::ui

namespace brindle::postwindow {

class TFindBox final : public QDialog {
  Q_OBJECT
 public:
  explicit TFindBox(QWidget* parent);

  // Called by "Find Next" with the text as typed, when its trimmed text is not empty.
  void SetFindNext(std::function<void(const QString&)> findNext) {
    findNext_ = std::move(findNext);
  }

  // Stops or starts staying above the other windows (a message must be seen above it).
  void SetStayOnTop(bool on);

  void btFindNextClick();
  void btFindCancelClick();

  QLineEdit* FindDialogText = nullptr;
  QPushButton* btFindNext = nullptr;
  QPushButton* btFindCancel = nullptr;
  ui::TVistaForm* Frame = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void(const QString&)> findNext_;
};

}  // namespace brindle::postwindow
