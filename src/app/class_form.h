// TClassForm: the new-group dialog. Created once; its edits keep their text between uses
// until a group is made of them (ClearAfterCreate). Each opening puts the keyboard in the
// name, and the folder follows the name as it is typed until the user types a folder.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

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

  // Empties both edits: the group they named exists now.
  void ClearAfterCreate();

  // The folder suggested for a group name: the name with the characters a folder name should
  // not hold (path separators, control characters, "*?\"<>|:") as "_", without leading and
  // trailing blanks and dots.
  static QString FolderForName(const QString& name);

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
  bool folderTyped_ = false;  // the user typed the folder: it no longer follows the name
};

}  // namespace brindle::app
