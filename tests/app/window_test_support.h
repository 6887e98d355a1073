// Helpers of the window tests: a front end that answers from a script and records what the
// windows showed, a knowledge base folder made for one test, and the windows built as the
// program builds them.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/group_menu.h"
#include "app/index_status.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_window.h"
#include "app/search_bar.h"
#include "app/tool_row.h"
#include "app/topic_list_view.h"
#include "catalogue/knowledge_base.h"
#include "ui/text_bridge.h"
#include "util/files.h"
#include "util/frontend.h"

namespace brindle::test {

// Answers questions and prompts from queues (No / cancel when empty) and records every
// event as "kind: text"; status texts also reach the main window's status line.
class TWindowFrontEnd final : public TFrontEnd {
 public:
  void SetStatus(const std::string& text) override {
    Record("status: " + text);
    if (form != nullptr)
      form->SetStatus(ui::BytesToText(text));
  }
  void ShowInfo(const std::string& text, const std::string&) override { Record("info: " + text); }
  void ShowError(const std::string& text, const std::string&) override { Record("error: " + text); }
  bool AskYesNo(const std::string& text, const std::string&, bool defaultYes) override {
    if (onQuestion)
      onQuestion();
    bool yes = defaultYes;
    if (!yesNo.empty()) {
      yes = yesNo.front();
      yesNo.pop_front();
    }
    Record("question: " + text + (yes ? " -> yes" : " -> no"));
    return yes;
  }
  int AskChoice(const std::string& text, const std::string&, const std::vector<std::string>&,
                int defaultChoice) override {
    int choice = defaultChoice;
    if (!choices.empty()) {
      choice = choices.front();
      choices.pop_front();
    }
    Record("choice: " + text + " -> " + std::to_string(choice));
    return choice;
  }
  bool AskText(const std::string&, const std::string& prompt, std::string& answer, bool) override {
    Record("prompt: " + prompt);
    if (answerPrompt) {
      answer = answerPrompt(prompt);
      return true;
    }
    if (textAnswers.empty())
      return false;
    answer = textAnswers.front();
    textAnswers.pop_front();
    return true;
  }
  void ProcessPendingEvents() override {
    ++pendingEventCalls;
    if (onPendingEvents)
      onPendingEvents();
    QApplication::processEvents();
  }
  // Into the desktop's trash under the test's XDG_DATA_HOME (window tests set it).
  std::optional<TTrashEntry> MoveToTrash(const std::string& path,
                                         const TBeforeTrashMove& beforeMove) override {
    Record("trash: " + path);
    return TFrontEnd::MoveToTrash(path, beforeMove);
  }
  void OpenPath(const std::string& target) override { Record("open: " + target); }
  std::string ClipboardText() override { return clipboard; }
  void TopicViewChanged() override {
    if (form != nullptr)
      form->TopicViewChanged();
  }
  void GroupChanged() override {
    if (form != nullptr)
      form->GroupChanged();
  }
  void LongOperationChanged() override {
    if (form != nullptr)
      form->LongOperationChanged();
  }

  // The recorded events that begin with `prefix`, in order.
  std::vector<std::string> EventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& event : events) {
      if (event.rfind(prefix, 0) == 0)
        found.push_back(event);
    }
    return found;
  }
  bool HasEvent(const std::string& event) const {
    for (const std::string& recorded : events) {
      if (recorded == event)
        return true;
    }
    return false;
  }

  app::TForm1* form = nullptr;
  std::deque<bool> yesNo;
  std::deque<int> choices;
  std::deque<std::string> textAnswers;
  // When set, answers every prompt from its text.
  std::function<std::string(const std::string&)> answerPrompt;
  std::string clipboard;
  std::vector<std::string> events;
  int pendingEventCalls = 0;
  std::function<void()> onPendingEvents;
  // Called while a Yes/No question is open, before it is answered.
  std::function<void()> onQuestion;

 private:
  void Record(const std::string& event) { events.push_back(event); }
};

// A knowledge base folder of its own: the groups file and the group folders.
class TKnowledgeBaseFolder {
 public:
  TKnowledgeBaseFolder() { SetProgramFolder(Path()); }

  std::string Path() const { return dir_.path().toStdString() + "/"; }
  std::string FilePath(const std::string& name) const { return Path() + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    const QString path = QString::fromStdString(FilePath(name));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  std::string Read(const std::string& name) const {
    QFile file(QString::fromStdString(FilePath(name)));
    if (!file.open(QIODevice::ReadOnly))
      return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  bool Exists(const std::string& name) const {
    return QFileInfo::exists(QString::fromStdString(FilePath(name)));
  }

  // A knowledge base of one group "Notes" in "Posts/" holding one post, tip_0001.
  void WriteOnePost(const std::string& title, const std::string& body) const {
    Write("Brindle.ini", Group("Notes", "Posts"));
    Write("Posts/Index.txt", "tip_0001 : " + title + "\r\n");
    Write("Posts/tip_0001.txt", body);
  }

  // A group section of the groups file.
  static std::string Group(const std::string& name, const std::string& folder,
                           const std::string& category = "", const std::string& packed = "") {
    return "[" + name + "]\r\nFolder=" + folder + "\r\nBasePage=\r\nBaseLink=\r\nBasePath=\r\n" +
           "Category=" + category + "\r\nPacked=" + packed + "\r\nPackedFile=\r\n";
  }

 private:
  QTemporaryDir dir_;
};

// The program's windows over one knowledge base, started as the program starts them.
struct TProgram {
  TWindowFrontEnd frontEnd;
  TKnowledgeBase kb{frontEnd};
  app::TForm1 form{kb, frontEnd};

  // `indexFolder`: where full-text search indexes are kept (none when empty).
  explicit TProgram(const std::string& indexFolder = {}) {
    kb.SearchIndexFolder = indexFolder;
    frontEnd.form = &form;
    form.FormCreate();
    form.show();
  }
  ~TProgram() { frontEnd.form = nullptr; }

  // The texts of one column of the topic view, top to bottom.
  QStringList Column(int column) const {
    QStringList texts;
    const QAbstractItemModel* model = form.List().TopicView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      texts << model->index(row, column).data().toString();
    }
    return texts;
  }
  QStringList Titles() const { return Column(1); }
};

// Runs `action` on the next modal window as soon as it is open (its exec() returns only
// after the window closes, so the test acts from the event loop).
inline void WhenModalOpens(std::function<void(QWidget*)> action) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
      return;
    poll->stop();
    poll->deleteLater();
    action(modal);
    // A check that failed inside `action` must not leave the test waiting on the window.
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible()) {
      dialog->done(QDialog::Rejected);
    }
  });
  poll->start();
}

}  // namespace brindle::test
