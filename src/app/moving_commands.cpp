/*
 * Each menu handler first asks whether a long operation may start, then gets a path from a Qt file
 * chooser and passes it to its partner method unless it is empty. The partner asks what is still
 * open through the front end, calls the core function with a fresh log and shows the log's tail.
 * Cancelling a choice or a chooser returns before the core is called.
 */
#include "app/moving_commands.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>
#include <string>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "import/folder_import.h"
#include "notes/backup.h"
#include "notes/notes_export.h"
#include "notes/notes_import.h"
#include "ui/text_bridge.h"
#include "ui/translate.h"
#include "util/frontend.h"

namespace brindle::app {
namespace {

// The log's last `count` lines (its summary), or all when shorter.
std::string Summary(const TImportLogLines& log, size_t count) {
  std::string text;
  // The size is compared first because the subtraction is unsigned: 5 lines less 12 would wrap to
  // a huge start and show nothing. With 15 lines and a count of 12 the loop starts at 3. Blank
  // lines use up the count but are dropped, so fewer lines may appear.
  const size_t from = log.Lines.size() > count ? log.Lines.size() - count : 0;
  for (size_t i = from; i < log.Lines.size(); ++i) {
    if (!log.Lines[i].empty())
      text += log.Lines[i] + "\n";
  }
  return text;
}

}  // namespace

TMovingCommands::TMovingCommands(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget& window)
    : QObject(&window), kb_(kb), frontEnd_(frontEnd), window_(window) {}

void TMovingCommands::mnImportFromClick() {
  // Asked before any dialog, so nobody answers questions for an operation that cannot start.
  if (!kb_.Operations().MayStart())
    return;
  const int kind = frontEnd_.AskChoice(
      frontEnd_.Tr("Import notes from a folder of text or Markdown files, a Zim notebook, or a "
                   "CherryTree document?"),
      frontEnd_.Tr("Import From"),
      {frontEnd_.Tr("A folder or a Zim notebook"), frontEnd_.Tr("A CherryTree document"),
       frontEnd_.Tr("Cancel")},
      2);
  // Stays empty for any answer but 0 or 1 and when the chooser is dismissed; both end at the check
  // below.
  QString source;
  if (kind == 0) {
    source = QFileDialog::getExistingDirectory(&window_, ui::Tr("Import notes from"));
  } else if (kind == 1) {
    source = QFileDialog::getOpenFileName(&window_, ui::Tr("Import notes from"), {},
                                          ui::Tr("CherryTree documents") + " (*.ctb)");
  }
  if (!source.isEmpty())
    ImportFrom(source);
}

void TMovingCommands::ImportFrom(const QString& source) {
  const int target =
      frontEnd_.AskChoice(frontEnd_.Tr("Where do the notes go?"), frontEnd_.Tr("Import From"),
                          {frontEnd_.Tr("Sub-folders become groups"),
                           frontEnd_.Tr("All into this group"), frontEnd_.Tr("Cancel")},
                          0);
  if (target != 0 && target != 1)
    return;
  TNotesImportOptions options;
  options.Target = target == 0 ? TNotesTarget::IntoGroups : TNotesTarget::IntoThisGroup;
  // This answer cannot cancel the import: No only turns the skipping off.
  options.SkipKnown = frontEnd_.AskYesNo(
      frontEnd_.Tr("Skip the notes whose text a group holds already (imported before)?"),
      frontEnd_.Tr("Confirmation"));
  TImportLogLines log;
  const auto counts = ImportNotes(kb_, ui::TextToPath(source), options, log);
  // The result is tested before it is read; without one, or when it is marked refused, no summary
  // is shown.
  if (counts && !counts->Refused)
    frontEnd_.ShowInfo(Summary(log, 12), frontEnd_.Tr("Import From"));
}

void TMovingCommands::mnExportClick() {
  if (!kb_.Operations().MayStart())
    return;
  const QString destination =
      QFileDialog::getExistingDirectory(&window_, ui::Tr("Export to a new or empty folder"));
  if (!destination.isEmpty())
    ExportTo(destination);
}

void TMovingCommands::ExportTo(const QString& destination) {
  const int format = frontEnd_.AskChoice(
      frontEnd_.Tr("Export in which form?"), frontEnd_.Tr("Export"),
      {"Markdown", "HTML", frontEnd_.Tr("Plain text"), frontEnd_.Tr("Cancel")}, 0);
  // The answer indexes `formats` below, so this check must come first, and the array must keep the
  // order of the choices: answer 1 is "HTML" and picks formats[1].
  if (format < 0 || format > 2)
    return;
  const int scope = frontEnd_.AskChoice(
      frontEnd_.Tr("Export this group or every group?"), frontEnd_.Tr("Export"),
      {frontEnd_.Tr("This group"), frontEnd_.Tr("Every group"), frontEnd_.Tr("Cancel")}, 0);
  if (scope != 0 && scope != 1)
    return;
  const TExportFormat formats[] = {TExportFormat::Markdown, TExportFormat::Html,
                                   TExportFormat::Text};
  TImportLogLines log;
  const auto counts =
      ExportGroups(kb_, ui::TextToPath(destination), {formats[format], scope == 1}, log);
  if (counts && !counts->Refused)
    frontEnd_.ShowInfo(Summary(log, 12), frontEnd_.Tr("Export"));
}

void TMovingCommands::mnBackUpClick() {
  if (!kb_.Operations().MayStart())
    return;
  // The pattern stays outside the translated text, so a translation cannot alter which files are
  // listed.
  const QString archive =
      QFileDialog::getSaveFileName(&window_, ui::Tr("Back up the knowledge base to"),
                                   QDir::home().filePath(QStringLiteral("brindle-backup.tar.gz")),
                                   ui::Tr("Backups") + " (*.tar.gz)");
  if (!archive.isEmpty())
    BackUpTo(archive);
}

void TMovingCommands::BackUpTo(const QString& archive) {
  TImportLogLines log;
  const auto counts = BackUpKnowledgeBase(kb_, ui::TextToPath(archive), log);
  if (counts && !counts->Refused)
    frontEnd_.ShowInfo(Summary(log, 12), frontEnd_.Tr("Back Up"));
}

}  // namespace brindle::app
