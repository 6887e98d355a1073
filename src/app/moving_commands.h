// TMovingCommands: File › Import From…, Export… and Back Up…: moving notes into the knowledge
// base from other programs and out of it. Each asks its questions and its path, then runs the
// core's operation (notes/notes_import.h, notes/notes_export.h, notes/backup.h), which goes
// through the operation runner: the status line shows its progress and Stop ends it. The
// summary ends in a message box.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::app {

class TMovingCommands final : public QObject {
  Q_OBJECT
 public:
  // `kb` and `frontEnd` must outlive the object, a child of `window`.
  TMovingCommands(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget& window);

  // The menu entries: the questions, a file chooser, then the ones below.
  void mnImportFromClick();
  void mnExportClick();
  void mnBackUpClick();

  // With the path chosen (the window tests call them directly).
  void ImportFrom(const QString& source);
  void ExportTo(const QString& destination);
  void BackUpTo(const QString& archive);

 private:
  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  QWidget& window_;
};

}  // namespace brindle::app
