#include <QApplication>
#include <QLabel>

#include "ui/translate.h"
#include "util/version.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(brindle::ui::TranslateText(QString::fromLatin1(brindle::kProgramTitle)));
  window.resize(782, 590);
  window.show();
  return QApplication::exec();
}
