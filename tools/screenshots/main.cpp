// Starts the desktop program's windows on the knowledge base in BRINDLE_HOME, drives them
// through a short tour and writes a PNG picture of each stop into the folder named by the
// first argument: the main window with a group listed, its "Options " menu, the new-group
// dialog, the delete and unsaved-post questions, the summary an upload ends with, a search
// result, a search of every group, a decorated post, the find box over it, the preview pane,
// the import window after an import, posts coloured as C++, Python and shell code, the user's
// guide and the Deleted Posts window. It changes the knowledge base: give it a copy. With
// --first-run it writes only the main window over the knowledge base as it finds it (an empty
// folder shows a first run).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string_view>

#include "app/group_menu.h"
#include "app/guide_window.h"
#include "app/import_window.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_window.h"
#include "app/search_bar.h"
#include "app/topic_list_view.h"
#include "catalogue/knowledge_base.h"
#include "postwindow/find_box.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "sharing/upload_summary.h"
#include "ui/qt_frontend.h"

namespace {

// Lets the windows settle: pending events, timers and painting.
void Settle(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget& window, const QDir& out, const char* name) {
  const QString path = out.filePath(QString::fromLatin1(name));
  if (!window.grab().save(path)) {
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("screenshots: %s\n", qPrintable(path));
  return true;
}

// A part of the screen: windows that stand apart, such as the find box over the post window.
bool SaveScreen(const QRect& area, const QDir& out, const char* name) {
  const QString path = out.filePath(QString::fromLatin1(name));
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                    area.width(), area.height());
  if (shot.isNull() || !shot.save(path)) {
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("screenshots: %s\n", qPrintable(path));
  return true;
}

// Runs `action` on the modal window that the next call opens.
void OnModal(std::function<void(QWidget&)> action) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
      return;
    poll->stop();
    poll->deleteLater();
    Settle(400);
    action(*modal);
  });
  poll->start();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brindle;
  const bool firstRun = argc == 3 && std::string_view(argv[1]) == "--first-run";
  if (argc != 2 && !firstRun) {
    std::fprintf(
        stderr,
        "usage: brindle-screenshots [--first-run] OUTDIR   (knowledge base: BRINDLE_HOME)\n");
    return 2;
  }
  QApplication application(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
  ui::TQtFrontEnd frontEnd;
  TKnowledgeBase kb(frontEnd);
  app::TForm1 form(kb, frontEnd);
  app::ShowFrontEndIn(frontEnd, form);
  form.FormCreate();
  form.move(40, 30);
  form.show();
  Settle(800);
  if (firstRun)
    return Save(form, out, "first-run.png") ? 0 : 1;

  bool ok = true;
  form.GroupMenu().GroupItemClick(1);
  Settle(200);
  form.List().SelectRow(1);
  Settle(200);
  ok &= Save(form, out, "main-window.png");

  // The "Options " menu in the menu skin, its second entry under the pointer.
  form.Menus().menuSetting()->popup(form.mapToGlobal(QPoint(form.width() - 260, 92)));
  form.Menus().menuSetting()->setActiveAction(form.Menus().mnDelphiSyntax());
  Settle(300);
  ok &= SaveScreen(form.frameGeometry().united(form.Menus().menuSetting()->geometry()), out,
                   "options-menu.png");
  form.Menus().menuSetting()->hide();

  OnModal([&](QWidget& window) {
    ok &= Save(window, out, "new-group.png");
    static_cast<QDialog&>(window).reject();
  });
  form.Commands().mnNewCategoryClick();
  Settle(200);

  // The questions: deleting a post names its title and group; closing an unsaved post asks
  // Save / Don't Save / Cancel. Each is answered with its safe answer.
  OnModal([&](QWidget& window) {
    ok &= Save(window, out, "delete-question.png");
    static_cast<QDialog&>(window).reject();
  });
  form.Commands().piDeleteClick();
  Settle(200);
  OnModal([&](QWidget& window) {
    auto& post = static_cast<postwindow::TForm2&>(window);
    post.edTopic->setText(QStringLiteral("Reading a file backwards"));
    post.RichEdit1->insertPlainText(QStringLiteral("Seek to the end, then read blocks."));
    OnModal([&](QWidget& question) {
      ok &= Save(question, out, "unsaved-question.png");
      static_cast<QDialog&>(question).reject();
    });
    post.sbCloseClick();
    post.SetSaveEnabled(false);  // nothing to keep: it closes without asking again
    post.sbCloseClick();
  });
  form.Commands().sbNewClick();
  Settle(200);

  // What an upload tells at its end, in the message it ends with: the posts sent, one the
  // server refused with its words, those skipped, and the attachment that stays behind.
  {
    TUploadSummary summary;
    summary.Sent("Read the file into a TStringStream.");
    summary.Sent("Set DoubleBuffered.\r\n[at:\"tip_0005_31337.png\"]");
    summary.Sent("FormatDateTime('yyyy-mm-dd', Now)");
    summary.Refused("Free a list of objects safely", "Duplicate post, shared before as S_000042.");
    summary.Skipped();
    summary.Skipped();
    OnModal([&](QWidget& window) {
      ok &= Save(window, out, "upload-summary.png");
      static_cast<QDialog&>(window).accept();
    });
    frontEnd.ShowInfo(summary.Text(frontEnd, frontEnd.Tr("Upload finished.")), {});
    Settle(200);
  }

  form.SearchBar().Edit1()->setText(QStringLiteral("form "));
  Settle(400);
  ok &= Save(form, out, "search-result.png");
  form.SearchBar().Edit1()->clear();
  Settle(200);

  // A search of every group: the hits of two groups with their Group column.
  form.SearchBar().cbEveryGroup()->setChecked(true);
  form.SearchBar().Edit1()->setText(QStringLiteral("file "));
  Settle(400);
  ok &= Save(form, out, "every-group-result.png");
  form.SearchBar().cbEveryGroup()->setChecked(false);
  form.SearchBar().Edit1()->clear();
  Settle(200);

  // The decorated post: code, the searched word, the answer heading, a link and an
  // attachment with its picture; then the find box over it.
  form.SearchBar().Edit1()->setText(QStringLiteral("list"));
  Settle(600);
  form.List().SelectRow(0);
  OnModal([&](QWidget& window) {
    auto& post = static_cast<postwindow::TForm2&>(window);
    ok &= Save(window, out, "post-window.png");
    post.FindBox->FindDialogText->setText(QStringLiteral("downto"));
    post.sbFindClick();
    Settle(300);
    post.FindBox->move(window.geometry().right() - post.FindBox->width() - 40,
                       window.geometry().top() + 90);
    post.FindBox->btFindNextClick();
    Settle(400);
    ok &= SaveScreen(window.frameGeometry().united(post.FindBox->frameGeometry()), out,
                     "find-box.png");
    post.FindBox->close();
    post.sbCloseClick();
  });
  form.Commands().piEditClick();

  // The same post in the preview pane under the list.
  form.Menus().mnPreviewPane()->trigger();
  Settle(600);
  ok &= Save(form, out, "preview-pane.png");
  form.Menus().mnPreviewPane()->trigger();
  form.SearchBar().Edit1()->clear();
  Settle(400);

  app::TFormImport& import = *form.Commands().FormImport();
  import.LoadSourceList(
      QDir(QString::fromLocal8Bit(qgetenv("BRINDLE_HOME"))).filePath(QStringLiteral("Posts/Cpp")));
  OnModal([&](QWidget& window) {
    import.sbStartImportClick();  // into the demo copy's current group
    Settle(300);
    ok &= Save(window, out, "import-window.png");
    static_cast<QDialog&>(window).accept();
  });
  form.Commands().mnImportClick();

  // Code coloured in its language: a C++ and a Python post with fenced blocks, and a shell
  // script marked by its first line.
  form.GroupMenu().GroupItemClick(4);
  Settle(300);
  const char* const codeShots[] = {"code-shell.png", "code-python.png", "code-cpp.png"};
  for (int row = 0; row < 3; ++row) {
    form.List().SelectRow(row);
    OnModal([&](QWidget& window) {
      Settle(300);
      ok &= Save(window, out, codeShots[row]);
      static_cast<postwindow::TForm2&>(window).sbCloseClick();
    });
    form.Commands().piEditClick();
  }

  form.Menus().mnUserGuide()->trigger();
  if (app::TGuideWindow* guide = form.Commands().GuideWindow()) {
    Settle(600);
    ok &= Save(*guide, out, "guide-window.png");
    guide->close();
  }

  // Two posts deleted (into the trash of XDG_DATA_HOME), and the Deleted Posts window.
  {
    const TWriteLock lock = kb.LockForWriting();
    for (int row : {2, 0}) {
      if (const auto data = kb.TopicList.TopicViewData(row))
        kb.Posts().DeletePost(lock, kb.Catalogue.GroupFolder(), std::string(data->PostName),
                              kb.Catalogue.GroupName());
    }
  }
  Settle(200);
  OnModal([&](QWidget& window) {
    ok &= Save(window, out, "deleted-posts.png");
    static_cast<QDialog&>(window).accept();
  });
  form.Commands().mnDeletedPostsClick();
  return ok ? 0 : 1;
}
