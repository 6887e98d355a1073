// TFormImport: the import window. Created once; the path, the source list and the log keep
// their contents from one opening to the next.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace brindle::ui {
class TVistaForm;
}  // namespace brindle::ui

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::app {

class TFormImport final : public QDialog {
  Q_OBJECT
 public:
  TFormImport(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget* parent);

  // Refuses a read-only group; otherwise shows the window modally.
  void OpenImportWindow();
  void sbSelectPathClick();
  // The folder chooser's result (or a typed path): the path and the lines of its index.txt.
  // False when the folder has no index.txt (the list is then empty); `reportMissing` shows
  // that in a message box.
  bool LoadSourceList(const QString& folder, bool reportMissing = true);
  // Imports the source list; a path typed since the list was loaded is loaded first.
  void sbStartImportClick();

  QLineEdit* edPath = nullptr;
  QToolButton* sbSelectPath = nullptr;
  QPlainTextEdit* MemoSrc = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* sbStartImport = nullptr;
  QPushButton* sbClose = nullptr;
  ui::TVistaForm* Frame = nullptr;

 private:
  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  QString loadedFrom_;  // the folder the source list was loaded from
};

}  // namespace brindle::app
