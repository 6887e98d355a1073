// The program's application object: an error that escapes a command is shown to the user
// (the general error report) instead of ending the program.
#pragma once

#include <QApplication>

namespace brindle {
class TFrontEnd;
}

namespace brindle::app {

class TApplication final : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  // Where errors are reported; set once the front end exists.
  void SetFrontEnd(TFrontEnd* frontEnd) { frontEnd_ = frontEnd; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  TFrontEnd* frontEnd_ = nullptr;
};

}  // namespace brindle::app
