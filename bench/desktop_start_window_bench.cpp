// The desktop program's start until the topic list is drawn, as one whole process: the
// application, the knowledge base of BRINDLE_HOME, the main window created, placed and shown
// (offscreen unless QT_QPA_PLATFORM says otherwise), its events processed and the topic
// list's rows painted. Prints the process's CPU time since it began (user + system, program
// loading included) in milliseconds, then ends; bench/compare.sh runs it several times.
#include <sys/resource.h>

#include <QTableView>
#include <cstdio>

#include "app/application.h"
#include "app/main_window.h"
#include "app/topic_list_view.h"
#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "ui/qt_frontend.h"

namespace {

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brindle;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  app::TApplication application(argc, argv);
  ui::TQtFrontEnd qtFrontEnd;
  TFrontEnd& frontEnd = qtFrontEnd;
  application.SetFrontEnd(&frontEnd);
  TKnowledgeBase kb(frontEnd);
  kb.SearchIndexFolder = DefaultIndexFolder();
  app::TForm1 form(kb, frontEnd);
  app::ShowFrontEndIn(qtFrontEnd, form);
  form.FormCreate();
  form.PlaceOnScreen();
  form.show();
  QApplication::processEvents();
  const QTableView& list = *form.List().TopicView();
  const QPixmap drawn = list.viewport()->grab();
  const double cpuMs = ProcessCpuMs();
  std::printf("%.1f ms, %d rows, %dx%d\n", cpuMs, list.model()->rowCount(), drawn.width(),
              drawn.height());
  form.FormDestroy();
  return 0;
}
