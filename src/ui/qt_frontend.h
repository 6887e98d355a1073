// The desktop program's front end: message boxes, questions and prompts as Qt dialogs, the
// status line of the main window, the desktop's trash, opener and clipboard.
#pragma once

#include <functional>
#include <string>

#include "util/frontend.h"

class QWidget;
class QString;

namespace brindle::ui {

class TQtFrontEnd final : public TFrontEnd {
 public:
  // The window that dialogs are centred on (the main window once it exists).
  void SetDialogParent(QWidget* parent) { dialogParent_ = parent; }
  // Where status texts go (the main window's status line).
  void SetStatusSink(std::function<void(const QString&)> sink) { statusSink_ = std::move(sink); }
  // Where the core's notices of a group change and of changed topic view rows go.
  void SetGroupChangedSink(std::function<void()> sink) { groupChanged_ = std::move(sink); }
  void SetTopicViewSink(std::function<void()> sink) { topicViewChanged_ = std::move(sink); }
  // Where the notice that a long operation started or ended goes.
  void SetLongOperationSink(std::function<void()> sink) { longOperationChanged_ = std::move(sink); }

  void SetStatus(const std::string& text) override;
  void ShowInfo(const std::string& text, const std::string& caption) override;
  void ShowError(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const std::string& text, const std::string& caption, bool defaultYes) override;
  int AskChoice(const std::string& text, const std::string& caption,
                const std::vector<std::string>& choices, int defaultChoice) override;
  bool AskText(const std::string& caption, const std::string& prompt, std::string& answer,
               bool hidden) override;
  void ProcessPendingEvents() override;
  // A web or mail address opens with the desktop's handler of its scheme; when none starts,
  // with the fixed browser program "x-www-browser". Anything else is a local path.
  void OpenPath(const std::string& target) override;
  std::string ClipboardText() override;
  // Sets the ending flag and stops the event loop once control returns to it.
  void RequestEnd() override;
  void GroupChanged() override;
  void TopicViewChanged() override;
  void LongOperationChanged() override;

 private:
  QWidget* dialogParent_ = nullptr;
  std::function<void(const QString&)> statusSink_;
  std::function<void()> groupChanged_;
  std::function<void()> topicViewChanged_;
  std::function<void()> longOperationChanged_;
};

}  // namespace brindle::ui
