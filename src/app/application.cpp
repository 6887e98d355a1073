/*
 * Wraps Qt's event delivery in a catch for std::exception; other thrown types pass through.
 */
#include "app/application.h"

#include <exception>

#include "util/error_text.h"
#include "util/frontend.h"

namespace brindle::app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    // Until SetFrontEnd has given a front end, the error is caught with nothing shown.
    if (frontEnd_ != nullptr)
      frontEnd_->ShowError(UserErrorText(error, *frontEnd_));
  }
  return false;
}

}  // namespace brindle::app
