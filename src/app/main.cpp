// The desktop program: creates the windows over one knowledge base and runs the event loop.
#include <QIcon>
#include <exception>

#include "app/application.h"
#include "app/main_window.h"
#include "catalogue/home_folder.h"
#include "catalogue/knowledge_base.h"
#include "search/search_index.h"
#include "ui/qt_frontend.h"
#include "util/files.h"

int main(int argc, char** argv) {
  using namespace brindle;
  IgnoreFileSizeSignal();
  app::TApplication application(argc, argv);
  // The desktop entry and the icon of the installed program (shell and task bar).
  QGuiApplication::setDesktopFileName("org.brindle.Brindle");
  QGuiApplication::setWindowIcon(QIcon::fromTheme("brindle"));
  ui::TQtFrontEnd qtFrontEnd;
  TFrontEnd& frontEnd = qtFrontEnd;
  application.SetFrontEnd(&frontEnd);
  TKnowledgeBase kb(frontEnd);
  kb.SearchIndexFolder = DefaultIndexFolder();
  app::TForm1 form(kb, frontEnd);
  qtFrontEnd.SetDialogParent(&form);
  qtFrontEnd.SetStatusSink([&form](const QString& text) { form.SetStatus(text); });
  qtFrontEnd.SetGroupChangedSink([&form] { form.GroupChanged(); });
  qtFrontEnd.SetTopicViewSink([&form] { form.TopicViewChanged(); });
  if (!EnsureNamedHomeExists(CurrentProgramFolder(), frontEnd))
    return 1;
  try {
    form.FormCreate();
  } catch (const std::exception& error) {
    frontEnd.ShowError(ErrorText(error));
  }
  int result = 0;
  if (!frontEnd.Flags.Ending) {
    form.PlaceOnScreen();
    form.show();
    result = QApplication::exec();
  }
  form.FormDestroy();
  return result;
}
