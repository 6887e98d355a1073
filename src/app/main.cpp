// The desktop program: creates the windows over one knowledge base and runs the event loop.
// A second start on the same knowledge base brings the running program's window to the front
// and ends.
#include <QIcon>
#include <QSystemTrayIcon>
#include <exception>

#include "app/application.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "catalogue/home_folder.h"
#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "ui/qt_frontend.h"
#include "util/error_text.h"
#include "util/files.h"

int main(int argc, char** argv) {
  using namespace brindle;
  IgnoreFileSizeSignal();
  app::TApplication application(argc, argv);
  // The desktop entry and the icon of the installed program (shell and task bar).
  QGuiApplication::setDesktopFileName("org.brindle.brindle");
  QGuiApplication::setWindowIcon(QIcon::fromTheme("brindle"));
  ui::TQtFrontEnd qtFrontEnd;
  TFrontEnd& frontEnd = qtFrontEnd;
  application.SetFrontEnd(&frontEnd);
  const TProgramFolderChoice home = CurrentProgramFolder();
  if (!EnsureNamedHomeExists(home, frontEnd))
    return 1;
  app::TSingleInstance instance(home.folder);
  switch (instance.Claim()) {
    case app::TSingleInstance::TClaim::First:
      break;
    case app::TSingleInstance::TClaim::HandedOver:
      return 0;
    case app::TSingleInstance::TClaim::NoAnswer:
      frontEnd.ShowError("Brindle is already running on the knowledge base " + home.folder +
                         " but does not answer.");
      return 1;
    case app::TSingleInstance::TClaim::Unguarded:
      qWarning("Brindle: a second start on this knowledge base will not find this one (%s)",
               qPrintable(instance.ErrorText()));
      break;
  }
  TKnowledgeBase kb(frontEnd);
  kb.SearchIndexFolder = DefaultIndexFolder();
  app::TForm1 form(kb, frontEnd);
  app::ShowFrontEndIn(qtFrontEnd, form);
  try {
    form.FormCreate();
  } catch (const std::exception& error) {
    frontEnd.ShowError(UserErrorText(error, frontEnd));
  }
  int result = 0;
  if (!frontEnd.EndRequested()) {
    form.PlaceOnScreen();
    form.show();
    // Requests that came while starting are answered; the window shown just now is in front.
    QObject::connect(&instance, &app::TSingleInstance::RaiseRequested, &form, [&form] {
      app::BringToFront(form);
      // Out of the tray too, as its "Open Main Window" does.
      if (form.TrayIcon() != nullptr)
        form.TrayIcon()->hide();
    });
    result = QApplication::exec();
  }
  form.FormDestroy();
  return result;
}
