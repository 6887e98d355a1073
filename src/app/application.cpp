/*
 * Wraps Qt's event dispatch so that a std::exception escaping a handler becomes an error message,
 * or is dropped while no front end is set.
 */
#include "app/application.h"

#include <exception>

#include "util/files.h"
#include "util/frontend.h"

namespace brindle::app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (frontEnd_ != nullptr)
      frontEnd_->ShowError(ErrorText(error));
  }
  return false;
}

}  // namespace brindle::app
