// The post window's links and attachments: the pointer's line, column and link, opening a
// link, dropped files, and the context menu's "Open".
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <chrono>
#include <stdexcept>

#include "catalogue/knowledge_base.h"
#include "posttext/attachments.h"
#include "postwindow/picture_loader.h"
#include "postwindow/pointed_text.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_lines.h"
#include "postwindow/post_window.h"

#include <QFileDialog>
#include <QImage>
#include "ui/text_bridge.h"
#include "util/error_text.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/strtools.h"

namespace brindle::postwindow {

using ui::Tr;

namespace {

// A movement shorter than this in both directions is not handled.
constexpr int kMouseStep = 3;

// The local files and folders of a drop, in the order the desktop lists them.
QStringList DroppedPaths(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr)
    return paths;
  for (const QUrl& url : mime->urls()) {
    // Web addresses are left out. A drag that holds nothing else gives an empty list, which the
    // callers take as not theirs to handle.
    if (url.isLocalFile())
      paths << url.toLocalFile();
  }
  return paths;
}

uint32_t TickCount() {
  // The cast keeps the low 32 bits, so the count starts again from 0 after 4,294,967,296 ms, about
  // 49.7 days. It is no time of day and serves only the naming of attachments.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

bool TForm2::HandleViewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      // The distance is measured from the last position handled, not from the last event, so slow
      // movement adds up. From (100, 100), a move to (102, 102) is skipped and one to (103, 100)
      // is handled.
      if (std::abs(pos.x() - lastMousePos_.x()) < kMouseStep &&
          std::abs(pos.y() - lastMousePos_.y()) < kMouseStep) {
        return false;
      }
      lastMousePos_ = pos;
      // LocateMouse overwrites the link, so the old one is copied first. The pointer's shape is
      // then set only when the link differs.
      const std::string previous = linkAtMouse_;
      LocateMouse(pos);
      if (linkAtMouse_ != previous) {
        RichEdit1->viewport()->setCursor(linkAtMouse_.empty() ? Qt::IBeamCursor
                                                              : Qt::PointingHandCursor);
      }
      return false;
    }
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // The link is looked up again because the last small movements may have been skipped.
      LocateMouse(mouse->position().toPoint());
      if (linkAtMouse_.empty())
        return false;  // the editor selects the word
      OpenLink(mouse->modifiers().testFlag(Qt::ControlModifier));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton)
        return false;
      LocateMouse(mouse->position().toPoint());
      PreparePopupMenu();
      // The lookup takes viewport coordinates, while the menu opens at global ones.
      PopupMenu1->popup(mouse->globalPosition().toPoint());
      return true;
    }
    default:
      return false;
  }
}

bool TForm2::HandleDragEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedPaths(drag->mimeData()).isEmpty())
        return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList paths = DroppedPaths(drop->mimeData());
      if (paths.isEmpty())
        return false;
      drop->acceptProposedAction();
      // The files go in at the caret, since DropFiles uses the editor's text cursor and not the
      // place of the drop.
      DropFiles(paths, drop->modifiers().testFlag(Qt::ControlModifier));
      return true;
    }
    default:
      return false;
  }
}

// These two handlers take drops that reach the window itself rather than the editor, by the same
// rules.
void TForm2::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedPaths(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void TForm2::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedPaths(event->mimeData());
  if (paths.isEmpty())
    return;
  event->acceptProposedAction();
  DropFiles(paths, event->modifiers().testFlag(Qt::ControlModifier));
}

void TForm2::LocateMouse(const QPoint& viewportPos) {
  // Link, kind and word are set together from one lookup. OpenLink and the context menu read them
  // later, so each handler that uses them calls this first.
  const TPointedText pointed =
      PointedTextAt(*RichEdit1->document(), RichEdit1->HitAt(viewportPos), AttachFolder());
  linkAtMouse_ = pointed.Link;
  linkKindAtMouse_ = pointed.Kind;
  wordAtMouse_ = pointed.Word;
  // Lines count from the post's start, also in a part of a post in parts.
  const auto line = static_cast<qsizetype>(linesBeforeShown_) + pointed.Line;
  // The word is filled in last, so a pointed word such as "%2" is shown as it is and not taken for
  // a place to fill.
  ShowStatus(Tr("Line %1, Col %2 : %3").arg(line).arg(pointed.Column).arg(pointed.Word));
}

void TForm2::OpenLink(bool ctrl) {
  if (linkAtMouse_.empty())
    return;
  QTextCursor cursor = RichEdit1->textCursor();
  cursor.clearSelection();
  RichEdit1->setTextCursor(cursor);
  const TOpenTarget target = OpenLinkTarget(linkKindAtMouse_, linkAtMouse_, ctrl);
  if (target.Target.empty())
    return;
  // Local paths are checked for existence first, so a missing file gets a clear message. Browser
  // targets go straight to the front end.
  if (!target.InBrowser) {
    OpenLocalPath(target.Target);
    return;
  }
  frontEnd_.OpenPath(target.Target);  // the front end tells addresses from paths
}

void TForm2::OpenLocalPath(const std::string& path) {
  if (!PathExists(path)) {
    frontEnd_.ShowError(frontEnd_.TrFormat("The file %s is missing.", {path}));
    return;
  }
  frontEnd_.OpenPath(path);
}

void TForm2::pnOpenFileClick() {
  if (linkAtMouse_.empty())
    return;
  if (IsLocalPathLink(linkAtMouse_)) {
    OpenLocalPath(linkAtMouse_);
    return;
  }
  // The menu entry may be enabled because a topic merely begins with this name, so the exact file
  // is tested here. If it does not exist, nothing happens.
  const std::string file =
      TPostStore::PostPath(kb_.Catalogue.GroupFolder(), LinkedPostName(linkAtMouse_));
  if (!file.empty() && PathExists(file))
    ViewPost(file, file);
}

void TForm2::DropFiles(const QStringList& paths, bool ctrl) {
  FinishPostText();
  QTextCursor cursor = RichEdit1->textCursor();
  for (const QString& dropped : paths) {
    // Each item starts on a line of its own, wherever the caret stands.
    InsertLines(cursor, QStringLiteral("\n"));
    const std::string item = Trim(ui::TextToPath(dropped));
    // With Ctrl held, or for a folder, only the path is written into the post and nothing is
    // copied to the attachments.
    if (ctrl || FolderExists(item)) {
      // No short form: a path with blanks is kept whole.
      InsertLines(cursor, ui::PathToText(item) + u'\n');
      continue;
    }
    bool copied = false;
    std::string target;
    try {
      target = AddAttachment(AttachFolder(), AttachmentBaseName(kb_.TopicList, post_), item,
                             TickCount(), copied);
    } catch (const std::runtime_error& error) {
      frontEnd_.ShowError(UserErrorText(error, frontEnd_));
      // An error ends the whole drop. What was inserted for earlier files stays, and the cursor is
      // still handed to the editor below.
      break;
    }
    if (!copied)
      frontEnd_.ShowInfo(ui::TextToBytes(Tr("Adding attachment failed.")));
    InsertAttachmentMarker(cursor, target);
  }
  RichEdit1->setTextCursor(cursor);
}

void TForm2::InsertAttachmentMarker(QTextCursor& cursor, const std::string& target) {
  // A file that loads as an image is shown above its marker, while other files give a null image
  // and get the marker alone. The marker holds the file name without its folder.
  if (const QImage image = AttachmentImage(target); !image.isNull())
    InsertGraphic(cursor, image);
  InsertLines(cursor, ui::BytesToText(AttachmentMarker(ExtractFileName(target))) + u'\n');
}

void TForm2::mnInsertAttachmentClick() {
  if (RichEdit1->isReadOnly())
    return;
  QFileDialog dialog(this, Tr("Insert attachment"));
  dialog.setObjectName(QStringLiteral("InsertAttachmentDialog"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted)
    return;
  // False means that the chosen files are added as attachments, whatever keys are held.
  DropFiles(dialog.selectedFiles(), false);
}

void TForm2::PasteImage(const QImage& image) {
  if (RichEdit1->isReadOnly() || image.isNull())
    return;
  FinishPostText();
  std::string target;
  try {
    target = NewAttachmentPath(AttachFolder(), AttachmentBaseName(kb_.TopicList, post_),
                               "pasted.png", TickCount());
  } catch (const std::runtime_error& error) {
    frontEnd_.ShowError(UserErrorText(error, frontEnd_));
    return;
  }
  // The picture is written before the text is touched, so a failed save leaves the post unchanged.
  // InsertAttachmentMarker also reads the image back from this file, so the file has to exist by
  // then.
  if (!image.save(ui::PathToText(target), "PNG")) {
    frontEnd_.ShowInfo(ui::TextToBytes(Tr("Adding attachment failed.")));
    return;
  }
  QTextCursor cursor = RichEdit1->textCursor();
  InsertLines(cursor, QStringLiteral("\n"));
  InsertAttachmentMarker(cursor, target);
  RichEdit1->setTextCursor(cursor);
}

}  // namespace brindle::postwindow
