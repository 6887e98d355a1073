// TClassForm: the new-group dialog. Created once; its edits keep their text between uses.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace brindle::ui {
class TVistaForm;
}  // namespace brindle::ui

namespace brindle {
class TFrontEnd;
class TGroupCatalogue;
}  // namespace brindle

namespace brindle::app {

class TClassForm final : public QDialog {
  Q_OBJECT
 public:
  TClassForm(const TGroupCatalogue& catalogue, TFrontEnd& frontEnd, QWidget* parent);

  // The trimmed name and folder of the last accepted dialog, as code-page bytes.
  std::string GroupNameBytes() const;
  std::string FolderBytes() const;
  // The code language chosen for the group's posts ("" none).
  std::string CodeLanguage() const;

  QLineEdit* edName = nullptr;
  QLineEdit* edFolder = nullptr;
  QComboBox* cbCodeLanguage = nullptr;
  ui::TVistaForm* Frame = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Closes with OK unless the name or folder is refused (the dialog then stays open).
  void OKBtnClick();
  // A fixed size: the controls' width plus the margins of the look shown.
  void FitSize();

  const TGroupCatalogue& catalogue_;
  TFrontEnd& frontEnd_;
};

}  // namespace brindle::app
